/*
 * Maps request paths to entries of a table sorted by path. normalizeRequestPath drops the query
 * and fragment, rejects paths that are too long or lack a leading slash, and decodes percent
 * escapes. resolveAsset tries several candidate paths through the binary search in findAsset, and
 * otherwise falls back to the entry page.
 */
#include "assets/asset_table.h"

#include <algorithm>
#include <optional>

namespace sevaro::assets {

namespace {

// Gives the value of a hex digit in either case; any other character gives nullopt.
std::optional<int> hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

}  // namespace

const EmbeddedAsset* findAsset(std::span<const EmbeddedAsset> table, std::string_view path) {
  // The binary search needs the table sorted ascending in the same order as string_view's
  // operator<.
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
  return it != table.end() && it->path == path ? &*it : nullptr;
}

std::string normalizeRequestPath(std::string_view requestPath) {
  // When there is no '?' or '#', find_first_of returns npos and the whole path is kept.
  requestPath = requestPath.substr(0, requestPath.find_first_of("?#"));
  // The length limit applies after the query is cut; an empty result means the path names no
  // asset.
  if (requestPath.size() > kMaxRequestPathBytes || !requestPath.starts_with('/')) return {};
  std::string path;
  path.reserve(requestPath.size());
  for (std::size_t i = 0; i < requestPath.size(); ++i) {
    if (requestPath[i] != '%') {
      path.push_back(requestPath[i]);
      continue;
    }
    // Two characters must follow the '%': in "/a%4" (size 4) i is 2 and i+2 is 4, so it is
    // rejected, while "/a%41" passes.
    if (i + 2 >= requestPath.size()) return {};
    auto high = hexValue(requestPath[i + 1]);
    auto low = hexValue(requestPath[i + 2]);
    // "%00" is rejected, so a decoded path never contains a NUL byte.
    if (!high || !low || (*high == 0 && *low == 0)) return {};
    // Example: "%2F" gives 2*16+15 = 47, which is '/'.
    path.push_back(static_cast<char>(*high * 16 + *low));
    i += 2;
  }
  return path;
}

const EmbeddedAsset* resolveAsset(std::span<const EmbeddedAsset> table,
                                  std::string_view requestPath) {
  std::string path = normalizeRequestPath(requestPath);
  if (path == "/") path = kEntryPage;
  if (!path.empty()) {
    if (auto* asset = findAsset(table, path)) return asset;
    if (auto* asset = findAsset(table, path + ".html")) return asset;
    // "/docs" tries "/docs/index.html"; "/docs/" first tries "/docs/.html" on the line above, then
    // "/docs/index.html".
    if (auto* asset = findAsset(table, path + (path.ends_with('/') ? "" : "/") + "index.html")) {
      return asset;
    }
  }
  // An empty normalized path skips every candidate and goes straight to the entry page.
  return findAsset(table, kEntryPage);
}

}  // namespace sevaro::assets
