// The COM helpers against fakes of our own interfaces: reference counts,
// QueryInterface, the callable behind a handler and the handler's lifetime.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/windows/webview2/com.h"
#include "platform/windows/webview2/webview2_interfaces.h"

namespace sevaro::platform::windows::webview2 {
namespace {

// A settings object that only counts its references.
class FakeSettings final : public ICoreWebView2Settings {
 public:
  // Answers IUnknown and the settings interface's own IID with this object plus one added
  // reference, and anything else with a null pointer and E_NOINTERFACE, so the test below can see
  // that a refused query leaves the count unchanged.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (sameIid(iid, IID_IUnknown) || sameIid(iid, kIid)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // AddRef and Release only move the counter and Release never deletes, so the object can live on
  // the test's stack and its final count can still be read after every ComPtr is gone.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  // The remaining methods exist only to fill the interface's vtable; the tests never call them and
  // each returns E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE unused_get_IsScriptEnabled() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_put_IsScriptEnabled() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_get_IsWebMessageEnabled() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_get_AreDefaultScriptDialogsEnabled() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE unused_put_AreDefaultScriptDialogsEnabled() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE unused_get_IsStatusBarEnabled() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_get_AreDevToolsEnabled() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_get_AreDefaultContextMenusEnabled() override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_get_AreHostObjectsAllowed() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_put_AreHostObjectsAllowed() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_get_IsZoomControlEnabled() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_put_IsZoomControlEnabled() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_get_IsBuiltInErrorPageEnabled() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_put_IsBuiltInErrorPageEnabled() override { return E_NOTIMPL; }

  // Starts at 1 to stand for the reference that adopt takes over without calling AddRef.
  ULONG count = 1;
};

// Trace: adopt keeps 1, a copy makes 2, a move keeps 2, retain makes 3, assigning one holder of
// the object to another keeps 3, a successful query makes 4 and a refused one keeps 4, put() drops
// to 3; the three remaining holders (adopted, moved, asUnknown) release at the end of the block
// for 0.
TEST(ComPtr, ReferenceCountsBalance) {
  FakeSettings settings;
  {
    auto adopted = ComPtr<ICoreWebView2Settings>::adopt(&settings);
    EXPECT_EQ(settings.count, 1u);
    auto copy = adopted;
    EXPECT_EQ(settings.count, 2u);
    auto moved = std::move(copy);
    EXPECT_EQ(settings.count, 2u);
    auto retained = ComPtr<ICoreWebView2Settings>::retain(&settings);
    EXPECT_EQ(settings.count, 3u);
    retained = moved;
    EXPECT_EQ(settings.count, 3u);
    auto asUnknown = adopted.query<IUnknown>();
    ASSERT_TRUE(asUnknown);
    EXPECT_EQ(settings.count, 4u);
    EXPECT_FALSE(adopted.query<ICoreWebView2>());
    EXPECT_EQ(settings.count, 4u);
    // put() drops the reference held before the out parameter is filled.
    *retained.put() = nullptr;
    EXPECT_EQ(settings.count, 3u);
  }
  EXPECT_EQ(settings.count, 0u);
}

// S_FALSE rather than S_OK makes it visible that Invoke hands back the callable's own result
// instead of a fixed value.
TEST(Handler, InvokesTheCallableWithTheArguments) {
  ICoreWebView2* seenSender = nullptr;
  ICoreWebView2WebMessageReceivedEventArgs* seenArgs = nullptr;
  auto handler = makeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
      [&](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
        seenSender = sender;
        seenArgs = args;
        return S_FALSE;
      });
  // Distinct non-null addresses that are never dereferenced, only passed through and compared.
  auto* sender = reinterpret_cast<ICoreWebView2*>(0x1000);
  auto* args = reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(0x2000);
  EXPECT_EQ(handler->Invoke(sender, args), S_FALSE);
  EXPECT_EQ(seenSender, sender);
  EXPECT_EQ(seenArgs, args);
}

// A C++ exception must not cross a COM call, so Invoke catches what the callable throws and
// reports E_UNEXPECTED.
TEST(Handler, AnExceptionDoesNotLeaveInvoke) {
  auto handler = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      [](HRESULT, LPCWSTR) -> HRESULT { throw std::runtime_error("broken"); });
  EXPECT_EQ(handler->Invoke(S_OK, L"id"), E_UNEXPECTED);
}

// The handler starts with the one reference held by handler; each successful QueryInterface adds
// one, so a Release returning 1 shows the query's reference was given back.
TEST(Handler, AnswersIUnknownAndItsOwnInterfaceOnly) {
  auto handler = makeHandler<ICoreWebView2NavigationStartingEventHandler>(
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) { return S_OK; });
  void* out = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(handler.get()));
  EXPECT_EQ(handler->Release(), 1u);
  ASSERT_EQ(handler->QueryInterface(ICoreWebView2NavigationStartingEventHandler::kIid, &out), S_OK);
  EXPECT_EQ(handler->Release(), 1u);
  for (const GUID& other :
       {ICoreWebView2NewWindowRequestedEventHandler::kIid, ICoreWebView2::kIid, IID_IDispatch}) {
    // out is preset to a non-null value so the check below proves a refusal clears it.
    out = handler.get();
    EXPECT_EQ(handler->QueryInterface(other, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  // A null out parameter gives E_POINTER.
  EXPECT_EQ(handler->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // All queries above were balanced, so the count is still 1 and AddRef yields 2.
  EXPECT_EQ(handler->AddRef(), 2u);
  EXPECT_EQ(handler->Release(), 1u);
}

// The shared_ptr captured by the callable is the only owner of the int, so watch expires exactly
// when the callable is destroyed.
TEST(Handler, FreesItselfAndItsCallableAtCountZero) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  auto handler = makeHandler<ICoreWebView2ContentLoadingEventHandler>(
      [kept = std::move(alive)](ICoreWebView2*, IUnknown*) { return S_OK; });
  ICoreWebView2ContentLoadingEventHandler* raw = handler.get();
  raw->AddRef();  // the runtime's reference
  // Dropping the ComPtr leaves the runtime's reference, so the handler and its callable must still
  // be alive.
  handler.reset();
  EXPECT_FALSE(watch.expired());
  // The last Release frees the handler, and with it the callable and its captured shared_ptr.
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_TRUE(watch.expired());
}

// Four threads each make 20000 AddRef/Release pairs; a count that lost updates would drift away
// from 1.
TEST(Handler, CountsReferencesFromSeveralThreads) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  auto handler = makeHandler<ICoreWebView2ContentLoadingEventHandler>(
      [kept = std::move(alive)](ICoreWebView2*, IUnknown*) { return S_OK; });
  ICoreWebView2ContentLoadingEventHandler* raw = handler.get();
  {
    // The jthreads join when this block ends, so every pair has finished before the checks below.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([raw] {
        for (int i = 0; i < 20000; ++i) {
          raw->AddRef();
          raw->Release();
        }
      });
    }
  }
  EXPECT_FALSE(watch.expired());
  // Exactly 2 after one more AddRef shows all 80000 pairs balanced and the handler was never freed
  // early.
  EXPECT_EQ(raw->AddRef(), 2u);
  EXPECT_EQ(raw->Release(), 1u);
  handler.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace sevaro::platform::windows::webview2
