/*
 * Converts between UTF-8 and UTF-16 little-endian, validating strictly in both directions.
 * Encoding runs nextUtf8 over the text twice, once to count code units and once to fill the
 * SecureBytes output, so the buffer is allocated exactly once. Decoding pairs surrogates and
 * re-encodes each code point with appendUtf8, zeroing the partial output on any error.
 */
#include "credential/utf16.h"

namespace sevaro::credential {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kLowSurrogateFirst = 0xDC00;

bool isSurrogate(char32_t c) { return c >= kSurrogateFirst && c <= kSurrogateLast; }

// Decodes one code point; strict: no overlong forms, surrogates or values past U+10FFFF.
std::expected<char32_t, Utf16Error> nextUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  // The lead byte fixes the sequence length, the payload bits it carries, and the smallest value
  // that length may encode; stray continuation bytes and invalid leads fall to the last branch.
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    return std::unexpected(Utf16Error::InvalidUtf8);
  }
  if (i + length > text.size()) return std::unexpected(Utf16Error::InvalidUtf8);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::unexpected(Utf16Error::InvalidUtf8);
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // Example: C0 80 decodes to 0, below the minimum 0x80, so the overlong form is refused; ED A0 80
  // decodes to 0xD800, a surrogate, and is refused too.
  if (c < minimum || c > kMaxCodePoint || isSurrogate(c)) {
    return std::unexpected(Utf16Error::InvalidUtf8);
  }
  i += length;
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::expected<SecureBytes, Utf16Error> encodeUtf16Le(std::string_view utf8) {
  // First pass counts code units so that the buffer never reallocates.
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = nextUtf8(utf8, i);
    if (!c) return std::unexpected(c.error());
    units += *c >= 0x10000 ? 2 : 1;
  }
  SecureBytes out(units * 2);
  std::size_t at = 0;
  const auto put = [&](char32_t unit) {
    out.data()[at++] = static_cast<std::uint8_t>(unit & 0xFF);
    out.data()[at++] = static_cast<std::uint8_t>(unit >> 8);
  };
  for (std::size_t i = 0; i < utf8.size();) {
    // Dereferenced without a check because the first pass has already validated every sequence.
    const char32_t c = *nextUtf8(utf8, i);
    if (c >= 0x10000) {
      // Example: U+1F600 minus 0x10000 is 0xF600. Its top ten bits, 0x3D, give the high unit
      // 0xD83D, and its low ten bits, 0x200, give the low unit 0xDE00.
      put(kSurrogateFirst + ((c - 0x10000) >> 10));
      put(kLowSurrogateFirst + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

std::expected<std::string, Utf16Error> decodeUtf16Le(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 2 != 0) return std::unexpected(Utf16Error::OddLength);
  const std::size_t units = bytes.size() / 2;
  const auto unitAt = [&](std::size_t k) {
    return static_cast<char32_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
  };
  std::string out;
  out.reserve(units * 3);  // the longest UTF-8 form of one code unit
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t unit = unitAt(k);
    if (!isSurrogate(unit)) {
      appendUtf8(out, unit);
      continue;
    }
    // A low surrogate first, or a high one as the last unit, has no partner and is refused.
    const bool high = unit < kLowSurrogateFirst;
    if (!high || k + 1 >= units) {
      secureZero(out);
      return std::unexpected(Utf16Error::InvalidUtf16);
    }
    const char32_t low = unitAt(k + 1);
    if (low < kLowSurrogateFirst || low > kSurrogateLast) {
      secureZero(out);
      return std::unexpected(Utf16Error::InvalidUtf16);
    }
    // This inverts the encoder: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // U+1F600, and the low unit is then skipped.
    appendUtf8(out, 0x10000 + ((unit - kSurrogateFirst) << 10) + (low - kLowSurrogateFirst));
    ++k;
  }
  return out;
}

}  // namespace sevaro::credential
