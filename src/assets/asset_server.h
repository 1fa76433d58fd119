#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_table.h"

namespace sevaro::assets {

struct AssetResponse {
  int status = 200;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type included
  std::string body;
};

// Answers requests from the embedded table; every asset is decompressed per
// request and nothing touches the disk.
class AssetServer {
 public:
  AssetServer(std::span<const EmbeddedAsset> table, std::string contentSecurityPolicy);

  // Fails only when the table is broken (no entry page, corrupt data).
  std::expected<AssetResponse, std::string> serve(std::string_view requestPath) const;

 private:
  std::span<const EmbeddedAsset> table_;
  std::string policy_;
};

// Decompresses one asset; fails when the data is not Brotli of the recorded size.
std::expected<std::string, std::string> decompress(const EmbeddedAsset& asset);

}  // namespace sevaro::assets
