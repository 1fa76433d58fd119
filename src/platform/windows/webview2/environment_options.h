#pragma once

// The options the host gives the runtime when it creates the environment: the
// runtime version it was built against, the page language and the app's own
// URL scheme.

#include <optional>
#include <string>

#include "platform/windows/webview2/com.h"
#include "platform/windows/webview2/webview2_interfaces.h"

namespace sevaro::platform::windows::webview2 {

struct EnvironmentSettings {
  // The runtime checks that this is a version it can serve: the one found.
  std::wstring targetVersion;
  std::wstring language = L"zh-CN";
  // A secure scheme with a host part whose pages the host serves itself.
  std::optional<std::wstring> customScheme;
};

// A new options object (one reference) for createEnvironment.
ComPtr<ICoreWebView2EnvironmentOptions> makeEnvironmentOptions(EnvironmentSettings settings);

}  // namespace sevaro::platform::windows::webview2
