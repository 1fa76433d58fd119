/*
 * Checks the build's fixed inputs and turns them into the start-up context. The asset table and
 * the service host are validated first; only then are the page source, the update endpoint and the
 * asset server with its packaged policy assembled.
 */
#include "app/context.h"

#include <algorithm>

#include "app/identity.h"
#include "assets/csp.h"

namespace sevaro::app {

namespace {

std::expected<void, std::string> checkAssets(std::span<const assets::EmbeddedAsset> table) {
  const auto byPath = [](const assets::EmbeddedAsset& a, const assets::EmbeddedAsset& b) {
    return a.path < b.path;
  };
  // A duplicate path fails here too, with the same message, because adjacent_find compares the
  // paths of neighbouring entries.
  if (!std::ranges::is_sorted(table, byPath) ||
      std::ranges::adjacent_find(table, {}, &assets::EmbeddedAsset::path) != table.end()) {
    return std::unexpected("the asset table is not sorted by path");
  }
  const auto* entry = assets::findAsset(table, assets::kEntryPage);
  if (!entry) return std::unexpected("the asset table has no " + std::string(assets::kEntryPage));
  // The entry page is decompressed only to prove that it decodes; the result is dropped.
  if (auto page = assets::decompress(*entry); !page) return std::unexpected(page.error());
  return {};
}

bool isValidServiceHost(std::string_view host) {
  // The last colon splits host from port: "example.org:8443" gives port "8443", while ":8443",
  // "example.org:" and "example.org:x" are refused.
  const auto colon = host.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == host.size()) return false;
  const auto port = host.substr(colon + 1);
  if (!std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) return false;
  return std::ranges::none_of(host.substr(0, colon), [](char c) {
    return c == '/' || c == '@' || c == ';' || c == ' ' || c == '\'' || c == '"';
  });
}

}  // namespace

std::expected<AppContext, std::string> buildContext(const ContextInputs& inputs) {
  if (auto ok = checkAssets(inputs.assets); !ok) return std::unexpected(ok.error());
  if (!isValidServiceHost(inputs.serviceHost)) {
    return std::unexpected("the service host \"" + std::string(inputs.serviceHost) +
                           "\" is not host:port");
  }

  PageConfig page;
  // The development server gets its own origin and an injected policy, and a packaged page leaves
  // that policy empty; the asset server below carries the packaged policy in both cases.
  if (inputs.devServer) {
    page = {std::string(kDevServerOrigin) + "/", std::string(kDevServerOrigin),
            assets::developmentPolicy()};
  } else {
    page = {std::string(kAppOrigin) + "/", std::string(kAppOrigin), {}};
  }
  updater::UpdateConfig update;
  update.endpoints = {"https://" + std::string(inputs.serviceHost) +
                      std::string(kUpdateManifestPath)};
  update.publicKey = inputs.updatePublicKey;
  update.currentVersion = kVersion;
  return AppContext{
      .mainWindow = kMainWindowConfig,
      .page = std::move(page),
      .assets = assets::AssetServer(
          inputs.assets, assets::packagedPolicy(inputs.serviceHost, inputs.inlineScriptHashes)),
      .update = std::move(update),
      .icon = inputs.icon,
  };
}

}  // namespace sevaro::app
