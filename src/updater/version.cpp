/*
 * Parses and orders semantic versions. parseVersion strips the leading v's, splits off build
 * metadata at the first '+', then the pre-release part at the first '-' of what remains, and
 * requires exactly three numeric parts. operator<=> orders by the numbers, then by the pre-release
 * identifiers, and ignores build metadata. text() writes the parsed parts back in order.
 */
#include "updater/version.h"

#include <algorithm>
#include <charconv>

namespace sevaro::updater {
namespace {

// Empty text does not count as digits, so an empty part always fails.
bool isDigits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Only ASCII letters, digits and '-' are allowed, and empty is refused, so "1.0.0-" and
// "1.0.0-a..b" both fail.
bool isIdentifier(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric part without leading zeros that fits 64 bits.
std::expected<std::uint64_t, std::string> parseNumber(std::string_view text,
                                                      std::string_view what) {
  // "0" is accepted, but "01" is refused.
  if (!isDigits(text)) return std::unexpected(std::string(what) + " is not a number");
  if (text.size() > 1 && text.front() == '0') {
    return std::unexpected(std::string(what) + " has a leading zero");
  }
  std::uint64_t value = 0;
  // Values above 2^64-1, such as 18446744073709551616, make from_chars fail, and the failure is
  // reported as "too large".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::unexpected(std::string(what) + " is too large");
  }
  return value;
}

// Empty parts are kept: "1..2" gives "1", "", "2", and "" gives one empty part, so the callers'
// checks reject stray separators.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Numeric identifiers are compared by length and then text, never converted, so numbers of any
// length compare correctly: "10" beats "9" on length. Numeric identifiers sort below alphanumeric
// ones. Alphanumeric ones compare bytewise, so "Beta" comes before "alpha".
std::strong_ordering compareIdentifiers(const std::string& a, const std::string& b) {
  const bool aNumeric = isDigits(a);
  const bool bNumeric = isDigits(b);
  if (aNumeric && bNumeric) {
    // Without leading zeros, a longer number is a larger one.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (aNumeric != bNumeric)
    return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // true orders above false, so 1.0.0 ranks above 1.0.0-rc.1; when both parts are empty, the
  // versions are equal.
  if (a.preRelease.empty() || b.preRelease.empty()) {
    return a.preRelease.empty() <=> b.preRelease.empty();
  }
  const std::size_t shared = std::min(a.preRelease.size(), b.preRelease.size());
  for (std::size_t i = 0; i < shared; ++i) {
    if (auto c = compareIdentifiers(a.preRelease[i], b.preRelease[i]); c != 0) return c;
  }
  // When all shared identifiers match, the longer list is higher: 1.0.0-alpha < 1.0.0-alpha.1.
  return a.preRelease.size() <=> b.preRelease.size();
}

std::string Version::text() const {
  std::string out =
      std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  for (std::size_t i = 0; i < preRelease.size(); ++i) {
    out += (i == 0 ? '-' : '.');
    out += preRelease[i];
  }
  if (!build.empty()) out += '+' + build;
  return out;
}

std::expected<Version, std::string> parseVersion(std::string_view text) {
  const std::string_view original = text;
  while (text.starts_with('v')) text.remove_prefix(1);
  auto fail = [&](std::string_view why) {
    return std::unexpected("\"" + std::string(original) +
                           "\" is not a semantic version: " + std::string(why));
  };

  Version version;
  // The build part is cut first, so a hyphen inside it, as in "1.0.0+build-7", is not taken as a
  // pre-release. The pre-release split uses the first '-', so "1.0.0-rc-1" holds the single
  // identifier "rc-1".
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    for (auto part : split(build, '.')) {
      if (!isIdentifier(part)) return fail("the build metadata is malformed");
    }
    version.build = build;
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      if (!isIdentifier(part)) return fail("the pre-release part is malformed");
      if (isDigits(part) && part.size() > 1 && part.front() == '0') {
        return fail("a numeric pre-release identifier has a leading zero");
      }
      version.preRelease.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto numbers = split(text, '.');
  if (numbers.size() != 3) return fail("it needs major.minor.patch");
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  constexpr std::string_view kNames[] = {"the major number", "the minor number",
                                         "the patch number"};
  for (std::size_t i = 0; i < 3; ++i) {
    auto number = parseNumber(numbers[i], kNames[i]);
    if (!number) return fail(number.error());
    *fields[i] = *number;
  }
  return version;
}

}  // namespace sevaro::updater
