#pragma once

#include <span>
#include <string_view>

#include "assets/asset_table.h"

namespace sevaro::assets {

// Generated at build time from the UI build output: the asset table sorted by path,
// and the CSP hash sources of the entry page's inline scripts.
std::span<const EmbeddedAsset> embeddedAssets();
std::span<const std::string_view> embeddedInlineScriptHashes();

// The application icon as PNG files, smallest first (16 to 256 pixels).
std::span<const std::span<const unsigned char>> embeddedAppIcon();

}  // namespace sevaro::assets
