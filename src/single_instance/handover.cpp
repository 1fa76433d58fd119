/*
 * Builds and reads the payload a second instance hands to the running one, repairing invalid UTF-8
 * on the way. encodeHandover cleans each piece with toValidUtf8 and joins them with NUL.
 * decodeHandover checks the kind and size, cleans the bytes, then splits on the kind's separator,
 * taking the first piece as the working directory.
 */
#include "single_instance/handover.h"

#include <algorithm>

namespace sevaro::single_instance {

namespace {

// U+FFFD in UTF-8, appended once for each invalid sequence.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at the start of `rest`, or 0 with
// `invalid` set to the length of its longest valid beginning (at least 1).
std::size_t sequenceLength(std::string_view rest, std::size_t& invalid) {
  // Callers pass a non-empty view; the first byte is read unchecked.
  const auto lead = static_cast<unsigned char>(rest[0]);
  invalid = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // Only the second byte has the narrowed range; later bytes need only be continuation bytes.
  // invalid grows with each accepted byte: for E2 82 41 it reaches 2, so E2 82 becomes one U+FFFD
  // and 41 is kept as "A".
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= rest.size()) return 0;
    const auto byte = static_cast<unsigned char>(rest[i]);
    const bool fits = i == 1 ? byte >= low && byte <= high : isContinuation(byte);
    if (!fits) return 0;
    invalid = i + 1;
  }
  return length;
}

// Always returns at least one piece: "a||" split on '|' gives "a", "" and "".
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const auto at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::string toValidUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t invalid = 0;
    if (const auto length = sequenceLength(bytes, invalid); length > 0) {
      text.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    } else {
      text.append(kReplacement);
      // The longest valid beginning is consumed as one unit, so a sequence cut off at the end
      // yields a single U+FFFD.
      bytes.remove_prefix(std::min(invalid, bytes.size()));
    }
  }
  return text;
}

std::string encodeHandover(const Handover& handover, std::size_t maxBytes) {
  std::string payload = toValidUtf8(handover.workingDirectory);
  for (const auto& argument : handover.arguments) {
    const std::string piece = toValidUtf8(argument);
    // The first argument that does not fit ends the loop, so any later, shorter argument is
    // dropped too; the working directory is never cut.
    if (payload.size() + 1 + piece.size() > maxBytes) break;
    payload.push_back('\0');
    payload.append(piece);
  }
  return payload;
}

std::optional<Handover> decodeHandover(std::uint32_t kind, std::string_view payload) {
  if (payload.size() > kMaxHandoverBytes) return std::nullopt;
  char separator = '\0';
  if (kind == kLegacyHandoverKind) {
    // A legacy payload ends at its first NUL; anything after it is ignored.
    payload = payload.substr(0, payload.find('\0'));
    separator = kLegacySeparator;
  } else if (kind != kHandoverKind) {
    return std::nullopt;
  }
  const std::string text = toValidUtf8(payload);
  const auto pieces = split(text, separator);
  // split always yields at least one piece, so an empty payload gives an empty working directory
  // and no arguments.
  Handover handover{.workingDirectory = std::string(pieces.front()), .arguments = {}};
  for (std::size_t i = 1; i < pieces.size(); ++i) handover.arguments.emplace_back(pieces[i]);
  return handover;
}

}  // namespace sevaro::single_instance
