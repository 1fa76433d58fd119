#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace sevaro::updater {

// A semantic version: major.minor.patch, an optional pre-release part after
// '-' and optional build metadata after '+', which takes no part in ordering.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> preRelease;  // dot-separated identifiers
  std::string build;

  // Precedence: numbers first; a version with a pre-release part is lower than
  // the same version without one; pre-release identifiers compare one by one,
  // numeric ones as numbers and below alphanumeric ones, a longer list above
  // a shorter one when all shared identifiers are equal.
  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

  // The version without any leading letters v, as it was written.
  std::string text() const;
};

// Any number of leading letters 'v' are removed first ("v0.2.0" is 0.2.0).
std::expected<Version, std::string> parseVersion(std::string_view text);

}  // namespace sevaro::updater
