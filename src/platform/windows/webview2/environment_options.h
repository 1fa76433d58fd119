#pragma once

// The options the host gives the runtime when it creates the environment: the
// runtime version it was built against, the page language and the app's own
// URL scheme.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/webview2/com.h"
#include "platform/windows/webview2/webview2_interfaces.h"

namespace sevaro::platform::windows::webview2 {

struct EnvironmentSettings {
  // The runtime checks that this is a version it can serve: the one found.
  std::wstring targetVersion;
  std::wstring language = L"zh-CN";
  // Switches for the browser process, e.g. the development build's trust.
  std::wstring browserArguments;
  // A secure scheme with a host part whose pages the host serves itself.
  std::optional<std::wstring> customScheme;
  // Origins whose requests to the scheme the runtime lets through. A request
  // with an Origin header (module scripts, even same-origin POSTs) from any
  // other origin is refused, so the app's own origin must be listed.
  std::vector<std::wstring> allowedOrigins;
};

// The settings for a page served from `appOrigin`: its scheme registered and
// allowed to request itself when the host serves it, nothing for a web origin.
EnvironmentSettings settingsForPage(std::string_view appOrigin, std::wstring targetVersion);

// A new options object (one reference) for createEnvironment.
ComPtr<ICoreWebView2EnvironmentOptions> makeEnvironmentOptions(EnvironmentSettings settings);

}  // namespace sevaro::platform::windows::webview2
