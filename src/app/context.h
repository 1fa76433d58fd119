#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "app/platform.h"
#include "app/window_config.h"
#include "assets/asset_server.h"
#include "assets/asset_table.h"
#include "updater/update_service.h"

namespace sevaro::app {

inline constexpr std::string_view kAppScheme = "sevaro";
inline constexpr std::string_view kAppOrigin = "sevaro://app";
inline constexpr std::string_view kDevServerOrigin = "http://127.0.0.1:1420";
// Where the service host publishes releases (its release manifest).
inline constexpr std::string_view kUpdateManifestPath = "/sevaro-updates/latest.json";

// What the build fixed: the UI, the service host and the page's source.
struct ContextInputs {
  std::span<const assets::EmbeddedAsset> assets{};
  std::span<const std::string_view> inlineScriptHashes{};
  std::string_view serviceHost{};  // host:port
  // Base64 of the minisign public key file that verifies updates; empty in a
  // build that installs none.
  std::string_view updatePublicKey{};
  bool devServer = false;          // page from the local development server
  PngImages icon{};                // the application icon at several sizes
};

// Everything start-up needs before the event loop exists.
struct AppContext {
  const WindowConfig& mainWindow;
  PageConfig page;
  assets::AssetServer assets;
  // The update endpoint on the service host, the key and the running version;
  // the platform adds the target.
  updater::UpdateConfig update;
  PngImages icon;
};

// Fails when the inputs are unusable: no entry page, an unsorted or corrupt
// asset table, or a malformed service host.
std::expected<AppContext, std::string> buildContext(const ContextInputs& inputs);

}  // namespace sevaro::app
