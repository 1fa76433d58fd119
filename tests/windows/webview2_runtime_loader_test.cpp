// The runtime search's readers of this machine (registry in the 32-bit view,
// environment, file versions), the messages of a machine without a runtime
// that serves, the start of an environment and its one retry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/windows/webview2/com.h"
#include "platform/windows/webview2/environment_creation.h"
#include "platform/windows/webview2/runtime_loader.h"

namespace sevaro::platform::windows::webview2 {
namespace {

using runtime_search::Hive;

// Names the key after the process id so concurrent test runs write different keys. It opens the
// key with KEY_WOW64_32KEY so the values land in the 32-bit view that the readers search.
TEST(SystemSources, ReadsStringsAndNumbersOfTheHiveAsked) {
  const std::wstring key =
      L"Software\\SevaroTests\\Sources" + std::to_wstring(GetCurrentProcessId());
  HKEY written = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                            KEY_WRITE | KEY_WOW64_32KEY, nullptr, &written, nullptr),
            ERROR_SUCCESS);
  const std::wstring folder = L"C:\\Runtime\\131.0.2903.146";
  // The byte count includes the terminating null: the 25-character folder gives (25 + 1) * 2 = 52
  // bytes.
  RegSetValueExW(written, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  const DWORD one = 1;
  // A REG_DWORD value goes through the same string reader, which gives back its number as decimal
  // text ("1").
  RegSetValueExW(written, L"sevaro.exe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                 sizeof one);
  RegCloseKey(written);

  const SystemSources sources;
  EXPECT_EQ(sources.registryString(Hive::CurrentUser, key, L"EBWebView"), folder);
  EXPECT_EQ(sources.registryString(Hive::CurrentUser, key, L"sevaro.exe"), L"1");
  EXPECT_EQ(sources.registryString(Hive::CurrentUser, key, L"absent"), std::nullopt);
  // The values exist only under HKEY_CURRENT_USER, so asking the other hive for the same key finds
  // nothing.
  EXPECT_EQ(sources.registryString(Hive::LocalMachine, key, L"EBWebView"), std::nullopt);
  // Runs only if no ASSERT stopped the test earlier. The EXPECT checks above continue on failure,
  // so a mismatch still cleans up.
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

TEST(SystemSources, ReadsTheEnvironmentAndFileVersions) {
  SetEnvironmentVariableW(L"SEVARO_TEST_SOURCES", L"D:\\Fixed");
  const SystemSources sources;
  EXPECT_EQ(sources.environment(L"SEVARO_TEST_SOURCES"), L"D:\\Fixed");
  // A null value deletes the variable, so environment() must tell an unset variable apart from a
  // set one.
  SetEnvironmentVariableW(L"SEVARO_TEST_SOURCES", nullptr);
  EXPECT_EQ(sources.environment(L"SEVARO_TEST_SOURCES"), std::nullopt);

  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::wstring kernel = std::wstring(system) + L"\\kernel32.dll";
  EXPECT_TRUE(sources.fileExists(kernel));
  EXPECT_FALSE(sources.fileExists(std::wstring(system) + L"\\no-such-file.dll"));
  const auto version = sources.fileVersion(kernel);
  ASSERT_TRUE(version);
  // The test checks the shape of kernel32's version, four dot-separated numbers, and not its
  // value, which differs from system to system.
  EXPECT_EQ(std::count(version->begin(), version->end(), L'.'), 3);
}

// Expects a test machine with no usable runtime. The error is then exactly
// missingRuntimeMessage(), and that message names the runtime and where to install it.
TEST(WebRuntime, AMachineWithoutOneThatServesSaysWhatToInstall) {
  const auto found = findWebRuntime();
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), missingRuntimeMessage());
  EXPECT_NE(found.error().find("WebView2"), std::string::npos);
  EXPECT_NE(found.error().find("https://go.microsoft.com/fwlink/p/?LinkId=2124703"),
            std::string::npos);

  // The outdated message must quote both the version it was given and 110.0.1587.40.
  const std::string outdated = outdatedRuntimeMessage(L"109.0.1518.78");
  EXPECT_NE(outdated.find("109.0.1518.78"), std::string::npos);
  EXPECT_NE(outdated.find("110.0.1587.40"), std::string::npos);
  EXPECT_NE(outdated.find("https://go.microsoft.com/fwlink/p/?LinkId=2124703"), std::string::npos);
}

TEST(WebRuntime, ACreationThatCannotStartIsAnError) {
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  // The first case gives a DLL path that does not exist, so loading fails. The second gives a DLL
  // that loads but lacks the named export, so the symbol lookup fails.
  const struct {
    std::wstring dll;
    const char* error;
  } cases[] = {
      {L"C:\\nowhere\\EBWebView\\x64\\EmbeddedBrowserWebView.dll", "cannot load"},
      {std::wstring(system) + L"\\kernel32.dll",
       "has no CreateWebViewEnvironmentWithOptionsInternal"},
  };
  for (const auto& c : cases) {
    // Only clientDll differs between the cases; the version and the empty folder are the same for
    // both.
    InstalledRuntime runtime{
        .version = L"120.0.0.0", .folder = L"", .clientDll = c.dll, .userDataFolder = std::nullopt};
    const auto started = createEnvironment(runtime, L"C:\\data", nullptr, nullptr);
    ASSERT_FALSE(started);
    EXPECT_NE(started.error().find(c.error), std::string::npos) << started.error();
  }
}

// An environment that answers QueryInterface for its interface or not.
class FakeEnvironment final : public ICoreWebView2Environment {
 public:
  // Gives a fake environment that either answers or refuses QueryInterface.
  explicit FakeEnvironment(bool answers) : answers_(answers) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    ++queries;
    // Gives out itself only for IUnknown and kIid, and only when constructed to answer; any other
    // request is refused.
    if (answers_ && (sameIid(iid, IID_IUnknown) || sameIid(iid, kIid))) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  // Never deletes, because each fake lives on the test's stack. The count therefore shows whether
  // every AddRef was balanced.
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                      ICoreWebView2WebResourceResponse**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE unused_get_BrowserVersionString() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_add_NewBrowserVersionAvailable() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE unused_remove_NewBrowserVersionAvailable() override {
    return E_NOTIMPL;
  }

  ULONG count = 1;
  // Counts QueryInterface calls. When the environment reaches the handler, exactly one query is
  // expected.
  int queries = 0;

 private:
  bool answers_;
};

// One attempt of the runtime: fails at the call, fails through the handler,
// or hands over an environment.
struct Attempt {
  // The HRESULT the starting call itself returns. If it has failed, the attempt's handler is never
  // invoked.
  HRESULT call = S_OK;
  // The result passed to the attempt's handler when the call succeeds.
  HRESULT completion = S_OK;
  // Whether that handler receives the fake environment or nullptr.
  bool environment = true;
};

// Trace of "completion fails twice": both calls return S_OK, so started is S_OK. The first failed
// completion is absorbed and retried. The second, E_FAIL, reaches the outer handler once, with no
// environment. Under "call fails twice" the second call's E_OUTOFMEMORY is returned instead, and
// the outer handler is never invoked.
TEST(EnvironmentCreation, AFailedAttemptIsMadeOnceMoreAndTheEnvironmentIsQueried) {
  const struct {
    const char* name;
    std::vector<Attempt> attempts;
    bool answersQuery;
    int attemptsMade;
    HRESULT started;
    bool completed;
    HRESULT heard;
    bool environmentHeard;
  } cases[] = {
      {"first attempt succeeds", {{}}, true, 1, S_OK, true, S_OK, true},
      {"completion fails once", {{S_OK, E_FAIL, false}, {}}, true, 2, S_OK, true, S_OK, true},
      {"call fails once", {{E_FAIL, S_OK, false}, {}}, true, 2, S_OK, true, S_OK, true},
      {"completion fails twice",
       {{S_OK, E_ACCESSDENIED, false}, {S_OK, E_FAIL, false}},
       true,
       2,
       S_OK,
       true,
       E_FAIL,
       false},
      {"call fails twice",
       {{E_FAIL, S_OK, false}, {E_OUTOFMEMORY, S_OK, false}},
       true,
       2,
       E_OUTOFMEMORY,
       false,
       S_OK,
       false},
      {"success without an environment counts as failure",
       {{S_OK, S_OK, false}, {S_OK, S_OK, false}},
       true,
       2,
       S_OK,
       true,
       E_POINTER,
       false},
      {"an environment without the interface", {{}}, false, 1, S_OK, true, E_NOINTERFACE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment environment(c.answersQuery);
    int made = 0;
    bool completed = false;
    HRESULT heard = S_OK;
    ICoreWebView2Environment* heardEnvironment = nullptr;
    auto handler =
        makeHandler<EnvironmentCompleted>([&](HRESULT result, ICoreWebView2Environment* created) {
          completed = true;
          heard = result;
          heardEnvironment = created;
          return S_OK;
        });
    // The starter calls the handler it is given synchronously, so the whole retry sequence
    // finishes inside this call.
    const HRESULT started = createEnvironmentWithRetry(
        [&](EnvironmentCompleted* attemptHandler) -> HRESULT {
          // at() throws if more attempts are made than the case lists, so an extra retry shows up
          // as a failing exception.
          const Attempt& attempt = c.attempts.at(static_cast<std::size_t>(made++));
          // Returns early to model a start that fails before any callback.
          if (FAILED(attempt.call)) return attempt.call;
          return attemptHandler->Invoke(attempt.completion,
                                        attempt.environment ? &environment : nullptr);
        },
        handler);
    EXPECT_EQ(made, c.attemptsMade);
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(completed, c.completed);
    EXPECT_EQ(heard, c.heard);
    EXPECT_EQ(heardEnvironment != nullptr, c.environmentHeard);
    if (c.environmentHeard) {
      EXPECT_EQ(environment.queries, 1);
    }
    EXPECT_EQ(environment.count, 1u);
  }
}

}  // namespace
}  // namespace sevaro::platform::windows::webview2
