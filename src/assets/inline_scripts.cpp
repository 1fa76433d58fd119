/*
 * Finds the inline scripts of an HTML page with a lightweight scanner and hashes them for CSP.
 * inlineScriptsOf walks forward from a position, skipping any comment that starts before the next
 * "<script". It checks that the tag name ends there, finds the tag's end outside quotes, then
 * finds the closing "</script". The body is kept when the tag has no src attribute. An
 * unterminated comment, tag or element stops the scan, which returns the scripts found so far.
 * cspHashSource hashes a text with SHA-256 through EVP and Base64-encodes the digest.
 */
#include "assets/inline_scripts.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>

namespace sevaro::assets {

namespace {

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Case-insensitive search for an ASCII needle.
std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from) {
  // Only the text side is lowered, so the needle must be given in lower case.
  if (needle.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && lower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The end of a start tag (the index of its '>'), skipping quoted attribute values.
std::size_t endOfTag(std::string_view html, std::size_t from) {
  // Holds the active quote character, or 0 when outside a quoted value; a '>' inside quotes does
  // not end the tag.
  char quote = 0;
  for (std::size_t i = from; i < html.size(); ++i) {
    if (quote) {
      if (html[i] == quote) quote = 0;
    } else if (html[i] == '"' || html[i] == '\'') {
      quote = html[i];
    } else if (html[i] == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

// Whether the attribute list of a tag names a src attribute.
bool hasSrcAttribute(std::string_view attributes) {
  char quote = 0;
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    const char c = attributes[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    // An attribute name starts only at the beginning or after whitespace, so "data-src" is not
    // counted.
    const bool startsName = i == 0 || isSpace(attributes[i - 1]);
    // Near the end, substr yields fewer than three characters and the match fails.
    if (startsName && findIgnoringCase(attributes.substr(i, 3), "src", 0) == 0) {
      std::size_t after = i + 3;
      // The name must end right after "src", so "srcset" does not count, while src="a.js", a bare
      // src and src/ do.
      if (after == attributes.size() || attributes[after] == '=' || isSpace(attributes[after]) ||
          attributes[after] == '/') {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::vector<std::string_view> inlineScriptsOf(std::string_view html) {
  std::vector<std::string_view> scripts;
  std::size_t at = 0;
  while (at < html.size()) {
    // When there is no comment, npos is larger than any tag index, so the comment test below
    // fails.
    const std::size_t comment = html.find("<!--", at);
    const std::size_t tag = findIgnoringCase(html, "<script", at);
    if (tag == std::string_view::npos) break;
    // A comment that starts before the tag is skipped whole, so a "<script" inside a comment is
    // ignored.
    if (comment < tag) {
      const std::size_t end = html.find("-->", comment + 4);
      if (end == std::string_view::npos) break;
      at = end + 3;
      continue;
    }
    // 7 is the length of "<script".
    const std::size_t nameEnd = tag + 7;
    // At the very end of the text the check passes, and endOfTag then finds no '>' and ends the
    // scan.
    if (nameEnd < html.size() && !isSpace(html[nameEnd]) && html[nameEnd] != '>') {
      at = nameEnd;  // another element such as <scripts>
      continue;
    }
    const std::size_t close = endOfTag(html, nameEnd);
    if (close == std::string_view::npos) break;
    // The body ends at the first "</script" in any case, even if that lies inside a JavaScript
    // string.
    const std::size_t bodyEnd = findIgnoringCase(html, "</script", close + 1);
    if (bodyEnd == std::string_view::npos) break;
    if (!hasSrcAttribute(html.substr(nameEnd, close - nameEnd))) {
      // The view points into html, so the caller must keep that text alive while the result is
      // used.
      scripts.push_back(html.substr(close + 1, bodyEnd - close - 1));
    }
    // 8 is the length of "</script"; the scan resumes past it.
    at = bodyEnd + 8;
  }
  return scripts;
}

std::string cspHashSource(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digestSize = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &digestSize, EVP_sha256(), nullptr);
  // The buffer holds 4 characters for every 3 digest bytes (rounded up) plus the NUL that
  // EVP_EncodeBlock writes; a 32-byte SHA-256 digest takes 44 characters.
  std::array<unsigned char, 4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1> encoded{};
  const int encodedSize =
      EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digestSize));
  // encodedSize leaves out the NUL terminator.
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded.data()), encodedSize) + "'";
}

}  // namespace sevaro::assets
