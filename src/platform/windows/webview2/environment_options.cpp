/*
 * Implements by hand the COM objects the runtime reads its creation options from: an options
 * object exposing both the base and version-4 options interfaces, and a custom-scheme
 * registration. settingsForPage fills an EnvironmentSettings from the app origin, and
 * makeEnvironmentOptions wraps it in the options object. That object's constructor builds at most
 * one scheme registration from customScheme and allowedOrigins. Both objects keep their lifetime
 * with RefCounted, and the strings and arrays they hand out are CoTaskMem copies the caller frees.
 */
#include "platform/windows/webview2/environment_options.h"

#include <atomic>
#include <vector>

#include "platform/windows/text/wide_text.h"
#include "platform/windows/webview2/page_rules.h"
#include "platform/windows/webview2/text.h"

namespace sevaro::platform::windows::webview2 {

namespace {

// A string property read by the runtime: a copy it frees.
HRESULT giveString(const std::wstring& value, LPWSTR* out) {
  // A null out-pointer gives E_POINTER; a copy that comes back null is reported as E_OUTOFMEMORY.
  if (!out) return E_POINTER;
  *out = coTaskCopy(value);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Reference counting shared by the objects below.
template <class Self>
class RefCounted {
 public:
  ULONG addRef() { return ++count_; }
  ULONG release(Self* self) {
    // The count left is taken from the decrement itself, so when two threads release at once only
    // one of them sees zero and deletes.
    const ULONG left = --count_;
    if (left == 0) delete self;
    return left;
  }

 private:
  // Starts at one, the reference the creator holds; the creation sites in this file hand it to
  // ComPtr::adopt rather than adding another.
  std::atomic<ULONG> count_ = 1;
};

class SchemeRegistration final : public ICoreWebView2CustomSchemeRegistration {
 public:
  SchemeRegistration(std::wstring scheme, std::vector<std::wstring> allowedOrigins)
      : scheme_(std::move(scheme)), allowedOrigins_(std::move(allowedOrigins)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // The class has one COM base, so IUnknown and the registration interface are answered with the
    // same pointer.
    if (sameIid(iid, IID_IUnknown) || sameIid(iid, kIid)) {
      *out = static_cast<ICoreWebView2CustomSchemeRegistration*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return refs_.release(this); }

  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override {
    return giveString(scheme_, name);
  }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = treatAsSecure_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) override {
    treatAsSecure_ = value;
    return S_OK;
  }
  // The caller owns the array and each string in it.
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    // The outputs are cleared first, so an empty list or a failure leaves a count of 0 and a null
    // array.
    if (!count || !origins) return E_POINTER;
    *count = 0;
    *origins = nullptr;
    if (allowedOrigins_.empty()) return S_OK;
    auto* array = static_cast<LPWSTR*>(CoTaskMemAlloc(allowedOrigins_.size() * sizeof(LPWSTR)));
    if (!array) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < allowedOrigins_.size(); ++i) {
      array[i] = coTaskCopy(allowedOrigins_[i]);
      // When a copy fails, every string already copied and the array itself are freed, and the
      // outputs stay cleared.
      if (!array[i]) {
        for (std::size_t j = 0; j < i; ++j) CoTaskMemFree(array[j]);
        CoTaskMemFree(static_cast<void*>(array));
        return E_OUTOFMEMORY;
      }
    }
    *count = static_cast<UINT32>(allowedOrigins_.size());
    *origins = array;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) override {
    // A count of zero with a null array is accepted and empties the list; a null entry becomes an
    // empty string.
    if (count > 0 && !origins) return E_POINTER;
    std::vector<std::wstring> copied;
    for (UINT32 i = 0; i < count; ++i) copied.emplace_back(origins[i] ? origins[i] : L"");
    // The stored list is replaced only after every entry has been copied.
    allowedOrigins_ = std::move(copied);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = hasAuthority_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL value) override {
    hasAuthority_ = value;
    return S_OK;
  }

 private:
  friend class RefCounted<SchemeRegistration>;
  // Private, so deletion happens only through Release, by way of the RefCounted friend.
  ~SchemeRegistration() = default;

  RefCounted<SchemeRegistration> refs_;
  std::wstring scheme_;
  std::vector<std::wstring> allowedOrigins_;
  // Both default to TRUE: the scheme is treated as secure and has an authority (host) part.
  BOOL treatAsSecure_ = TRUE;
  BOOL hasAuthority_ = TRUE;
};

class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions4 {
 public:
  explicit EnvironmentOptions(EnvironmentSettings settings) : settings_(std::move(settings)) {
    // A registration is made only when the settings name a custom scheme. adopt takes its initial
    // reference, so schemes_ holds the only one.
    if (settings_.customScheme) {
      schemes_.push_back(ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(
          new SchemeRegistration(*settings_.customScheme, settings_.allowedOrigins)));
    }
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Each interface gets its own static_cast because the two bases have separate vtables;
    // IUnknown maps to the first base.
    if (sameIid(iid, IID_IUnknown) || sameIid(iid, ICoreWebView2EnvironmentOptions::kIid)) {
      *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    } else if (sameIid(iid, ICoreWebView2EnvironmentOptions4::kIid)) {
      *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    // One reference is added for whichever interface pointer was handed out.
    refs_.addRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return refs_.release(this); }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return giveString(settings_.browserArguments, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    settings_.browserArguments = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return giveString(settings_.language, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    settings_.language = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return giveString(settings_.targetVersion, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    settings_.targetVersion = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
    // Single sign-on with the OS account is always reported off, and any attempt to set it is
    // refused with E_NOTIMPL.
    if (!value) return E_POINTER;
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override {
    return E_NOTIMPL;
  }

  // The runtime owns the array and one reference to each registration.
  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    if (!count || !registrations) return E_POINTER;
    *count = 0;
    *registrations = nullptr;
    if (schemes_.empty()) return S_OK;
    auto* array = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        CoTaskMemAlloc(schemes_.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (!array) return E_OUTOFMEMORY;
    // Each array slot carries a reference taken here, which the runtime releases; schemes_ keeps
    // its own reference.
    for (std::size_t i = 0; i < schemes_.size(); ++i) {
      array[i] = schemes_[i].get();
      array[i]->AddRef();
    }
    *count = static_cast<UINT32>(schemes_.size());
    *registrations = array;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
    // The set of schemes is fixed once the constructor has run.
    return E_NOTIMPL;
  }

 private:
  friend class RefCounted<EnvironmentOptions>;
  ~EnvironmentOptions() = default;

  RefCounted<EnvironmentOptions> refs_;
  EnvironmentSettings settings_;
  std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> schemes_;
};

}  // namespace

EnvironmentSettings settingsForPage(std::string_view appOrigin, std::wstring targetVersion) {
  EnvironmentSettings settings;
  settings.targetVersion = std::move(targetVersion);
  if (auto scheme = customSchemeOf(appOrigin)) {
    settings.customScheme = text::toWideReplacing(*scheme);
    settings.allowedOrigins = {text::toWideReplacing(appOrigin)};
  }
  return settings;
}

ComPtr<ICoreWebView2EnvironmentOptions> makeEnvironmentOptions(EnvironmentSettings settings) {
  // The new object's initial reference is adopted, not added to, so the returned pointer holds the
  // only one.
  return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(
      new EnvironmentOptions(std::move(settings)));
}

}  // namespace sevaro::platform::windows::webview2
