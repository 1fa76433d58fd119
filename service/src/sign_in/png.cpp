/*
 * Builds an in-memory PNG file from an 8-bit RGB picture. encode puts a filter byte in front of
 * each row and deflates the whole buffer with zlib in one call. It then writes the signature and
 * three chunks: the header with size and pixel format, the compressed data, and the empty end
 * marker. appendChunk frames each chunk as length, type, data and CRC-32, and appendBigEndian
 * writes every number most significant byte first.
 */
#include "sign_in/png.hpp"

#include <zlib.h>

#include <array>
#include <stdexcept>
#include <string_view>

namespace sevaro::png {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColourTypeRgb = 2;
constexpr std::uint8_t kFilterNone = 0;

// Writes the four bytes most significant first, so 0x00000102 becomes 00 00 01 02.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(std::vector<std::uint8_t>& out, std::string_view type,
                 const std::vector<std::uint8_t>& data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // The length written above counts only the data, so where the type begins is remembered for the
  // CRC, which also covers the type.
  const auto typeStart = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The checksum covers the chunk type and its data.
  const uLong crc = crc32(0L, out.data() + typeStart, static_cast<uInt>(out.size() - typeStart));
  appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> encode(const RgbImage& image) {
  // Three bytes per pixel: a width of 4 gives 12 bytes per row, and the raw buffer holds 13 per
  // row with its filter byte.
  const auto rowBytes = static_cast<std::size_t>(image.width) * 3;
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    // Filter type 0 on every row, so decoders take the row's bytes as they are.
    raw.push_back(kFilterNone);
    const auto* row = image.pixels.data() + rowBytes * static_cast<std::size_t>(y);
    raw.insert(raw.end(), row, row + rowBytes);
  }

  // compressBound is the most deflate can need, so the output cannot run out of room; compress2
  // lowers compressedSize to what it wrote, and the resize below trims the rest.
  uLongf compressedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> compressed(compressedSize);
  if (compress2(compressed.data(), &compressedSize, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("png: compression failed");
  }
  compressed.resize(compressedSize);

  std::vector<std::uint8_t> header;
  appendBigEndian(header, static_cast<std::uint32_t>(image.width));
  appendBigEndian(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(),
                {kBitDepth, kColourTypeRgb, 0, 0, 0});  // deflate, adaptive, no interlace

  std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
  appendChunk(out, "IHDR", header);
  appendChunk(out, "IDAT", compressed);
  appendChunk(out, "IEND", {});
  return out;
}

}  // namespace sevaro::png
