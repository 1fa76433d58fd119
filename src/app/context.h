#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "app/platform.h"
#include "app/window_config.h"
#include "assets/asset_server.h"
#include "assets/asset_table.h"

namespace sevaro::app {

inline constexpr std::string_view kAppScheme = "sevaro";
inline constexpr std::string_view kAppOrigin = "sevaro://app";
inline constexpr std::string_view kDevServerOrigin = "http://127.0.0.1:1420";

// What the build fixed: the UI, the service host and the page's source.
struct ContextInputs {
  std::span<const assets::EmbeddedAsset> assets{};
  std::span<const std::string_view> inlineScriptHashes{};
  std::string_view serviceHost{};  // host:port
  bool devServer = false;          // page from the local development server
  PngImages icon{};                // the application icon at several sizes
};

// Everything start-up needs before the event loop exists.
struct AppContext {
  const WindowConfig& mainWindow;
  PageConfig page;
  assets::AssetServer assets;
  PngImages icon;
};

// Fails when the inputs are unusable: no entry page, an unsorted or corrupt
// asset table, or a malformed service host.
std::expected<AppContext, std::string> buildContext(const ContextInputs& inputs);

}  // namespace sevaro::app
