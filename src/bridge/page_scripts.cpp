/*
 * Builds JavaScript source text for the page from host strings. jsStringLiteral is the single
 * escaping routine. policyScript and withAppOrigin splice host values into script text only
 * through it, so a quote, backslash, line break or '<' in a value cannot end the literal or the
 * enclosing script element.
 */
#include "bridge/page_scripts.h"

#include <array>

namespace sevaro::bridge {

namespace {

constexpr std::string_view kAppOriginMarker = "@APP_ORIGIN@";
// U+2028 and U+2029 in UTF-8: line terminators inside a literal for older engines.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";

void appendUnicodeEscape(std::string& out, unsigned code) {
  constexpr std::array<char, 16> kHexDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                            '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(code >> shift) & 0xF];
}

}  // namespace

std::string jsStringLiteral(std::string_view text) {
  std::string literal = "\"";
  literal.reserve(text.size() + 2);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::string_view rest = text.substr(at);
    // Checked before single bytes because these separators are three-byte sequences, whose bytes
    // would otherwise fall to the default branch and be copied unchanged.
    if (rest.starts_with(kLineSeparator) || rest.starts_with(kParagraphSeparator)) {
      appendUnicodeEscape(literal, rest.starts_with(kLineSeparator) ? 0x2028 : 0x2029);
      // Both separators are three bytes long: from at = 5 this sets at to 7, and the loop's ++at
      // resumes at 8.
      at += kLineSeparator.size() - 1;
      continue;
    }
    const char c = text[at];
    switch (c) {
      case '"':
        literal += "\\\"";
        break;
      case '\\':
        literal += "\\\\";
        break;
      case '\n':
        literal += "\\n";
        break;
      case '\r':
        literal += "\\r";
        break;
      case '\t':
        literal += "\\t";
        break;
      default:
        if (c == '<' || static_cast<unsigned char>(c) < 0x20) {
          appendUnicodeEscape(literal, static_cast<unsigned char>(c));
        } else {
          literal += c;
        }
    }
  }
  return literal + "\"";
}

std::string policyScript(std::string_view policy) {
  // The policy is inserted as an escaped literal. When the head does not exist yet, a
  // MutationObserver on the whole document waits for it, disconnects, and prepends the meta
  // element once.
  return "(() => { const policy = " + jsStringLiteral(policy) +
         "; const apply = () => { const meta = document.createElement('meta');"
         " meta.httpEquiv = 'Content-Security-Policy'; meta.content = policy;"
         " document.head.prepend(meta); };"
         " if (document.head) apply(); else new MutationObserver((_, observer) => {"
         " if (document.head) { observer.disconnect(); apply(); } })"
         ".observe(document, { childList: true, subtree: true }); })();";
}

std::string withAppOrigin(std::string_view script, std::string_view appOrigin) {
  const std::string origin = jsStringLiteral(appOrigin);
  std::string result;
  // Each pass appends the text before the next marker and then the literal, and drops both from
  // script. The inserted origin is therefore never scanned for markers, and the tail after the
  // last marker is appended at the end.
  for (auto at = script.find(kAppOriginMarker); at != std::string_view::npos;
       at = script.find(kAppOriginMarker)) {
    result.append(script.substr(0, at)).append(origin);
    script.remove_prefix(at + kAppOriginMarker.size());
  }
  return result.append(script);
}

}  // namespace sevaro::bridge
