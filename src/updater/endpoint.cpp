/*
 * Builds the manifest address, fills its placeholders and checks that an address is HTTPS with a
 * host. expandPlaceholders scans left to right, tries each placeholder at the current position and
 * copies any other character through. Placeholders match in plain or percent-encoded form.
 */
#include "updater/endpoint.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace sevaro::updater {
namespace {

// Each char is converted to unsigned char first, because std::tolower needs values in that range.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The length of the placeholder `name` written at the start of `text`, plain
// or percent-encoded; 0 when it is not there.
std::size_t placeholderAt(std::string_view text, std::string_view name) {
  for (auto [open, close] : {std::pair<std::string_view, std::string_view>{"{{", "}}"},
                             std::pair<std::string_view, std::string_view>{"%7B%7B", "%7D%7D"}}) {
    const std::size_t length = open.size() + name.size() + close.size();
    // Only the braces compare ignoring case, so "%7b%7b" matches; the name itself must match
    // exactly.
    if (text.size() >= length && equalsIgnoringCase(text.substr(0, open.size()), open) &&
        text.substr(open.size(), name.size()) == name &&
        equalsIgnoringCase(text.substr(open.size() + name.size(), close.size()), close)) {
      return length;
    }
  }
  return 0;
}

}  // namespace

std::string manifestEndpoint(std::string_view serviceHost) {
  return "https://" + std::string(serviceHost) + std::string(kManifestPath);
}

std::string expandPlaceholders(std::string_view endpoint, std::string_view currentVersion,
                               const Target& target) {
  const std::array<std::pair<std::string_view, std::string_view>, 4> values{{
      {"current_version", currentVersion},
      {"target", target.os},
      {"arch", target.arch},
      {"bundle_type", target.bundleType},
  }};
  std::string out;
  while (!endpoint.empty()) {
    bool replaced = false;
    for (auto [name, value] : values) {
      // The scan continues after the inserted value, so a value that contains "{{arch}}" is kept
      // as written.
      if (const std::size_t length = placeholderAt(endpoint, name)) {
        out += value;
        endpoint.remove_prefix(length);
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      out += endpoint.front();
      endpoint.remove_prefix(1);
    }
  }
  return out;
}

bool isHttpsUrl(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size() || !equalsIgnoringCase(url.substr(0, kScheme.size()), kScheme)) {
    return false;
  }
  const char first = url[kScheme.size()];
  return first != '/' && first != '?' && first != '#' && first != ':';
}

}  // namespace sevaro::updater
