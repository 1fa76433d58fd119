#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sevaro::updater {

// What a running copy is: operating system ("linux", "windows"), processor
// ("x86_64") and the kind of package it was installed from ("nsis", "bin"),
// or "unknown" when that cannot be told.
struct Target {
  std::string os;
  std::string arch;
  std::string bundleType;
};

inline constexpr std::string_view kUnknownBundleType = "unknown";

// The manifest keys that name this target, tried in this order: "os-arch",
// then the installer-specific "os-arch-bundle" when the bundle kind is known.
std::vector<std::string> targetNames(const Target& target);

}  // namespace sevaro::updater
