/*
 * Handles header and parameter lookups for requests and header building for responses, and
 * percent-decodes URL query strings into name and value pairs. Response header names are matched
 * without regard to ASCII case.
 */
#include "transport/http_message.hpp"

#include <algorithm>
#include <cctype>

namespace sevaro {
namespace {

char lowered(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// ASCII case-insensitive equality, e.g. content-type equals Content-Type; the lengths must match
// first.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowered(x) == lowered(y); });
}

// -1 marks a character that is not a hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return lowered(x) < lowered(y); });
}

bool Request::hasHeader(std::string_view name) const {
  return headers.find(std::string(name)) != headers.end();
}

// An absent header reads as an empty string; hasHeader tells it apart from one that is present but
// empty.
std::string Request::header(std::string_view name) const {
  const auto found = headers.find(std::string(name));
  return found == headers.end() ? std::string() : found->second;
}

bool Request::hasParam(std::string_view name) const {
  return params.find(std::string(name)) != params.end();
}

std::string Request::param(std::string_view name) const {
  const auto found = params.find(std::string(name));
  return found == params.end() ? std::string() : found->second;
}

bool Response::hasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [name](const auto& header) { return sameName(header.first, name); });
}

void Response::setHeader(std::string_view name, std::string value) {
  // The first value set for a name stays: a later call with the same name, in any letter case, is
  // ignored.
  if (!hasHeader(name)) headers.emplace_back(std::string(name), std::move(value));
}

void Response::setContent(std::string content, std::string_view contentType) {
  body = std::move(content);
  // Unlike setHeader, this replaces any earlier Content-Type.
  std::erase_if(headers, [](const auto& header) { return sameName(header.first, "Content-Type"); });
  headers.emplace_back("Content-Type", std::string(contentType));
}

std::string percentDecoded(std::string_view text, bool plusIsSpace) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    // Needs two characters after the percent sign: "%41" (size 3, at 0, 2 < 3) becomes "A", while
    // a trailing "%4" or a non-hex "%zz" is kept as written.
    if (c == '%' && at + 2 < text.size()) {
      const int high = hexValue(text[at + 1]);
      const int low = hexValue(text[at + 2]);
      if (high >= 0 && low >= 0) {
        decoded.push_back(static_cast<char>(high * 16 + low));
        at += 2;
        continue;
      }
    }
    // Only a literal plus becomes a space; "%2B" was already decoded to a plus above.
    decoded.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return decoded;
}

std::multimap<std::string, std::string> parseQuery(std::string_view query) {
  std::multimap<std::string, std::string> params;
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    // Empty pairs, as in "a=1&&b=2", are skipped.
    if (pair.empty()) continue;
    const auto equals = pair.find('=');
    // Splits at the first '=', so "a=b=c" gives value "b=c" and "flag" gives an empty value;
    // decoding only after splitting keeps an encoded "%26" or "%3D" inside its value, and
    // duplicate names are all kept.
    const std::string_view name = pair.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    params.emplace(percentDecoded(name, true), percentDecoded(value, true));
  }
  return params;
}

}  // namespace sevaro
