/*
 * Scans UTF-8 text one code point at a time to trim, filter and test names and notes. decodeAt is
 * the shared reader: every public function except isMobilePhone and characterCount walks the text
 * with it. A malformed byte becomes a one-byte U+FFFD, so every scan always moves forward.
 * startBefore lets trimmed walk backwards from the end. The character classes nest: isInvisible
 * includes both isBlank and isBidiControl.
 */
#include "domain/validation.hpp"

namespace sevaro::validation {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point that starts at `at` and its length in bytes; a malformed
// sequence counts as one byte of U+FFFD.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t at) {
  // Example: the bytes C3 A9 give length 2 and the value 0x03 from the lead byte, then (0x03 << 6)
  // | 0x29 = 0xE9.
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) return {lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return {kReplacement, 1};
  }
  // A sequence cut off by the end of the text, or with a non-continuation byte inside it, yields
  // one replacement byte, so the caller rescans from the next byte.
  if (at + length > text.size()) return {kReplacement, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!isContinuation(byte)) return {kReplacement, 1};
    value = (value << 6) | (byte & 0x3F);
  }
  return {value, length};
}

// Where the code point that ends just before `end` starts.
std::size_t startBefore(std::string_view text, std::size_t end) {
  // The caller must pass end > 0. The loop steps back over at most three continuation bytes, and
  // the start is accepted only if decoding from it ends exactly at end; otherwise the last byte
  // stands alone. Example: 'a' followed by E3 80 80 with end 4 backs up to 1, decodes three bytes
  // and returns 1.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && isContinuation(static_cast<unsigned char>(text[start]))) {
    --start;
  }
  return decodeAt(text, start).second == end - start ? start : end - 1;
}

bool isBlank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 ||
         // zero-width characters
         (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF || c == 0x180E;
}

bool isBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool isInvisible(char32_t c) {
  return isBlank(c) || isBidiControl(c) || c < 0x20 || (c >= 0x7F && c <= 0xA0) ||
         c == 0x00AD || c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 ||
         c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0x2060 && c <= 0x206F) ||
         c == 0x2800 || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0 ||
         (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
         (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

}  // namespace

std::string withoutBidiControls(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = decodeAt(text, at);
    // Kept code points, malformed bytes included, are copied as their original bytes and are not
    // re-encoded.
    if (!isBidiControl(c)) kept.append(text.substr(at, length));
    at += length;
  }
  return kept;
}

bool hasVisibleCharacter(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = decodeAt(text, at);
    // A malformed byte decodes to U+FFFD, which is in none of the invisible ranges, so it makes
    // the text count as visible.
    if (!isInvisible(c)) return true;
    at += length;
  }
  return false;
}

bool isMobilePhone(std::string_view text) {
  // Counts bytes, so any non-ASCII character already fails the length test or the digit test.
  if (text.size() != 11 || text.front() != '1') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    // Counts each byte that is not of the form 10xxxxxx, which means each ASCII or lead byte; a
    // stray continuation byte adds nothing.
    if (!isContinuation(static_cast<unsigned char>(c))) ++count;
  }
  return count;
}

std::string trimmed(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size()) {
    const auto [c, length] = decodeAt(text, first);
    if (!isBlank(c)) break;
    first += length;
  }
  std::size_t last = text.size();
  while (last > first) {
    const std::size_t start = startBefore(text, last);
    if (!isBlank(decodeAt(text, start).first)) break;
    last = start;
  }
  return std::string(text.substr(first, last - first));
}

bool hasControlCharacter(std::string_view text, LineBreaks lineBreaks) {
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = decodeAt(text, at);
    // The position advances before the tests, so the continue moves straight on to the next code
    // point.
    at += length;
    if (lineBreaks == LineBreaks::Allowed && (c == '\t' || c == '\n' || c == '\r')) continue;
    // U+FFFD from a malformed byte is not a control character, so bad UTF-8 on its own does not
    // trip this test.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

}  // namespace sevaro::validation
