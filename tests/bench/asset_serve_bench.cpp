// Benchmark: time to serve the largest embedded asset, decompression included.
// Prints: largest=<path> bytes=<size> compressed=<size> median_us=<us> max_us=<us>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/context.h"
#include "assets/asset_server.h"
#include "assets/embedded.h"
#include "build_config.h"

int main() {
  const auto table = sevaro::assets::embeddedAssets();
  // Chooses by the recorded size field, not by compressed length.
  const auto largest = std::ranges::max_element(
      table, {}, [](const sevaro::assets::EmbeddedAsset& asset) { return asset.size; });
  // Serving is timed through the server that buildContext builds from the embedded table. A build
  // error ends the run with status 1.
  auto context =
      sevaro::app::buildContext({.assets = table,
                                 .inlineScriptHashes = sevaro::assets::embeddedInlineScriptHashes(),
                                 .serviceHost = sevaro::build::kServiceHost});
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return 1;
  }
  constexpr int kRuns = 200;
  std::vector<double> micros;
  std::size_t served = 0;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto response = context->assets.serve(largest->path);
    const auto end = std::chrono::steady_clock::now();
    if (!response) return 1;
    // Dividing this sum by kRuns gives the mean body length, which is printed as bytes.
    served += response->body.size();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::ranges::sort(micros);
  // With 200 sorted samples the median is index 100 and the maximum is the last element. The path
  // is printed with %.*s, by its length.
  std::printf("largest=%.*s bytes=%zu compressed=%zu median_us=%.1f max_us=%.1f\n",
              static_cast<int>(largest->path.size()), largest->path.data(), served / kRuns,
              largest->compressed.size(), micros[kRuns / 2], micros.back());
  return 0;
}
