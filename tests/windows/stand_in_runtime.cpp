// A stand-in for the web view runtime's client DLL (EmbeddedBrowserWebView.dll):
// it exports the entry point the host calls, writes down how it was called and
// answers through the completion handler, so that the real program's start-up
// runs under Wine up to the browser it cannot have.
//
// SEVARO_STAND_IN_RECORD names the file the calls are appended to (UTF-8, one
// "key=value" a line, "call" opening each call). SEVARO_STAND_IN_ANSWER says how
// to answer: "fail" (E_FAIL every time), "fail-once" (E_FAIL, then an
// environment) or anything else (an environment). The environment's controller
// creation always fails with E_NOTIMPL: there is no browser behind it.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/windows/text/wide_text.h"
#include "platform/windows/webview2/webview2_interfaces.h"

namespace {

using namespace sevaro::platform::windows::webview2;
namespace text = sevaro::platform::windows::text;

// Returns an empty string when the variable is unset or holds 1024 characters or more.
std::wstring variable(const wchar_t* name) {
  wchar_t buffer[1024];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
  return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

// Opens the file in append mode for each line, so the lines of every call collect in one file;
// when no record path is set, nothing is written.
void record(const std::string& line) {
  const std::wstring path = variable(L"SEVARO_STAND_IN_RECORD");
  if (path.empty()) return;
  FILE* file = _wfopen(path.c_str(), L"ab");
  if (!file) return;
  std::fputs((line + "\n").c_str(), file);
  std::fclose(file);
}

// Takes a string the caller must free with CoTaskMemFree.
std::string take(LPWSTR owned) {
  std::string out = owned ? text::toUtf8(owned) : std::string();
  // Frees the string even when it is null, which CoTaskMemFree accepts.
  CoTaskMemFree(owned);
  return out;
}

bool sameGuid(REFIID a, const GUID& b) { return IsEqualGUID(a, b) != 0; }

// Writes one line for each option it can read through the basic options interface, then one line
// for each custom scheme through ICoreWebView2EnvironmentOptions4; an options object without that
// interface is recorded as schemes=unsupported.
void recordOptions(IUnknown* options) {
  if (!options) {
    record("options=none");
    return;
  }
  ICoreWebView2EnvironmentOptions* basic = nullptr;
  if (SUCCEEDED(options->QueryInterface(ICoreWebView2EnvironmentOptions::kIid,
                                        reinterpret_cast<void**>(&basic)))) {
    LPWSTR value = nullptr;
    if (SUCCEEDED(basic->get_TargetCompatibleBrowserVersion(&value))) {
      record("targetVersion=" + take(value));
    }
    // Each getter gets a cleared pointer, so a failed call cannot leave the previous, already
    // freed string in value.
    value = nullptr;
    if (SUCCEEDED(basic->get_Language(&value))) record("language=" + take(value));
    value = nullptr;
    if (SUCCEEDED(basic->get_AdditionalBrowserArguments(&value))) {
      record("browserArguments=" + take(value));
    }
    basic->Release();
  }
  ICoreWebView2EnvironmentOptions4* schemes = nullptr;
  if (FAILED(options->QueryInterface(ICoreWebView2EnvironmentOptions4::kIid,
                                     reinterpret_cast<void**>(&schemes)))) {
    record("schemes=unsupported");
    return;
  }
  UINT32 count = 0;
  ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
  if (SUCCEEDED(schemes->GetCustomSchemeRegistrations(&count, &registrations))) {
    for (UINT32 i = 0; i < count; ++i) {
      ICoreWebView2CustomSchemeRegistration* registration = registrations[i];
      LPWSTR name = nullptr;
      registration->get_SchemeName(&name);
      BOOL secure = FALSE;
      BOOL authority = FALSE;
      registration->get_TreatAsSecure(&secure);
      registration->get_HasAuthorityComponent(&authority);
      UINT32 originCount = 0;
      LPWSTR* origins = nullptr;
      std::string allowed;
      if (SUCCEEDED(registration->GetAllowedOrigins(&originCount, &origins))) {
        for (UINT32 j = 0; j < originCount; ++j) {
          // Joins the origins with commas; take frees each origin string, and the array itself is
          // freed after the loop.
          allowed += (j ? "," : "") + take(origins[j]);
        }
        CoTaskMemFree(static_cast<void*>(origins));
      }
      record("scheme=" + take(name) + " secure=" + std::to_string(secure) +
             " authority=" + std::to_string(authority) + " allowedOrigins=" + allowed);
      registration->Release();
    }
    CoTaskMemFree(static_cast<void*>(registrations));
  }
  schemes->Release();
}

// An environment with nothing behind it: the controller cannot be made.
class StandInEnvironment final : public ICoreWebView2Environment {
 public:
  // Answers only for IUnknown and the environment interface, adding a reference for the caller as
  // COM requires; any other interface gets E_NOINTERFACE and a null out pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (sameGuid(iid, IID_IUnknown) || sameGuid(iid, kIid)) {
      *out = static_cast<ICoreWebView2Environment*>(this);
      AddRef();
      record("environment=queried");
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  // Deletes the object when the last reference is released.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  // Returns S_OK and reports the failure through the handler, with E_NOTIMPL and no controller, so
  // the host sees an asynchronous failure.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    record(std::string("controller=requested parent=") + (parent ? "window" : "none"));
    if (handler) handler->Invoke(E_NOTIMPL, nullptr);
    return S_OK;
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

 private:
  // Starts at one, the reference held by whoever created the object with new.
  std::atomic<ULONG> count_ = 1;
};

// Numbers the calls within the process, so that "fail-once" can tell the first call from later
// ones.
std::atomic<int> calls = 0;

}  // namespace

// Records each call in full, starting with call=N, before answering it.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) {
  const int call = ++calls;
  wchar_t self[MAX_PATH];
  HMODULE module = nullptr;
  // Looks up the module that holds this function, which is this DLL and not the program that
  // loaded it; because the reference count stays unchanged, no FreeLibrary is needed.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&CreateWebViewEnvironmentWithOptionsInternal), &module);
  const DWORD selfLength = GetModuleFileNameW(module, self, MAX_PATH);
  record("call=" + std::to_string(call));
  record("dll=" + text::toUtf8(std::wstring(self, selfLength)));
  record("checkRunningInstance=" + std::to_string(checkRunningInstance ? 1 : 0));
  record("runtimeType=" + std::to_string(runtimeType));
  record("userDataFolder=" + (userDataFolder ? text::toUtf8(userDataFolder) : std::string("(null)")));
  recordOptions(options);
  // A call without a handler is still recorded, then answered with E_POINTER.
  if (!completed) return E_POINTER;

  const std::wstring answer = variable(L"SEVARO_STAND_IN_ANSWER");
  // "fail" answers E_FAIL on every call; "fail-once" does so only on call 1, so a retry gets an
  // environment.
  if (answer == L"fail" || (answer == L"fail-once" && call == 1)) {
    record("answer=E_FAIL");
    completed->Invoke(E_FAIL, nullptr);
    return S_OK;
  }
  record("answer=environment");
  // The handler receives the object while its first reference is still held; the Release after it
  // drops that reference, so the environment survives only if the handler took its own.
  auto* environment = new StandInEnvironment();
  completed->Invoke(S_OK, environment);
  environment->Release();
  return S_OK;
}
