// Minimal PNG writer for 8-bit RGB pictures (zlib does the compression).
#pragma once

#include <cstdint>
#include <vector>

namespace sevaro::png {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes (R, G, B) per pixel
};

std::vector<std::uint8_t> encode(const RgbImage& image);

}  // namespace sevaro::png
