/*
 * Chooses a MIME type from the extension of the last path segment. It scans a fixed table in order
 * and compares without regard to ASCII case.
 */
#include "assets/content_type.h"

#include <array>
#include <utility>

namespace sevaro::assets {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".css", "text/css"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".json", "application/json"},
    {".ico", "image/vnd.microsoft.icon"},
    {".mjs", "text/javascript"},
}};

// A dot in a directory name is ignored: "/a.b/file" has no extension. The returned extension
// includes its dot so that it matches the table keys.
std::string_view extensionOf(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are lowered.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view contentTypeFor(std::string_view path) {
  const auto extension = extensionOf(path);
  for (const auto& [suffix, type] : kTypes) {
    if (equalsIgnoringCase(extension, suffix)) return type;
  }
  // Used when a path has no extension or an extension missing from the table.
  return "application/octet-stream";
}

// This uses the same lookup, so ".HTML" also counts as HTML.
bool isHtml(std::string_view path) { return contentTypeFor(path) == "text/html"; }

}  // namespace sevaro::assets
