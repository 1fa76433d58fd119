#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace sevaro::assets {

// One file of the UI build, Brotli-compressed, keyed by its path with the leading slash.
struct EmbeddedAsset {
  std::string_view path;
  std::span<const unsigned char> compressed;
  std::size_t size;  // decompressed
};

inline constexpr std::string_view kEntryPage = "/index.html";
// Longer request paths name no asset; they get the entry page.
inline constexpr std::size_t kMaxRequestPathBytes = 2048;

// Exact lookup in a table sorted by path.
const EmbeddedAsset* findAsset(std::span<const EmbeddedAsset> table, std::string_view path);

// The asset answering a request path: P, P + ".html", P + "/index.html", else the
// entry page (so a reload on a client route such as "/login" starts the app).
// nullptr only when the table has no entry page.
const EmbeddedAsset* resolveAsset(std::span<const EmbeddedAsset> table,
                                  std::string_view requestPath);

// The path part of a request (query and fragment dropped, percent escapes decoded);
// empty when it cannot name an asset.
std::string normalizeRequestPath(std::string_view requestPath);

}  // namespace sevaro::assets
