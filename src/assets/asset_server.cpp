/*
 * Answers requests from the compressed embedded table. serve resolves the request path to an asset
 * and decompresses it into a buffer of its recorded size. It then builds a response carrying the
 * asset's content type, and for HTML also the content security policy header.
 */
#include "assets/asset_server.h"

#include <brotli/decode.h>

#include "assets/content_type.h"

namespace sevaro::assets {

std::expected<std::string, std::string> decompress(const EmbeddedAsset& asset) {
  // The output buffer has exactly the recorded decompressed size.
  std::string body(asset.size, '\0');
  std::size_t decodedSize = body.size();
  // The buffer has the recorded size, so a longer stream fails instead of being cut.
  const auto result =
      BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decodedSize,
                              reinterpret_cast<uint8_t*>(body.data()));
  // A stream that decodes successfully but comes out shorter than the recorded size is also
  // reported as corrupt.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != asset.size) {
    return std::unexpected("embedded asset " + std::string(asset.path) + " is corrupt");
  }
  return body;
}

AssetServer::AssetServer(std::span<const EmbeddedAsset> table, std::string contentSecurityPolicy)
    : table_(table), policy_(std::move(contentSecurityPolicy)) {}

std::expected<AssetResponse, std::string> AssetServer::serve(std::string_view requestPath) const {
  const EmbeddedAsset* asset = resolveAsset(table_, requestPath);
  // resolveAsset returns null only when the entry page is missing, so the error names that page.
  if (!asset)
    return std::unexpected(std::string("the embedded assets have no ") + std::string(kEntryPage));
  auto body = decompress(*asset);
  if (!body) return std::unexpected(body.error());

  AssetResponse response;
  response.contentType = contentTypeFor(asset->path);
  response.headers.emplace_back("Content-Type", response.contentType);
  // Only HTML responses carry the policy header.
  if (isHtml(asset->path)) response.headers.emplace_back("Content-Security-Policy", policy_);
  response.body = std::move(*body);
  return response;
}

}  // namespace sevaro::assets
