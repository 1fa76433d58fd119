/*
 * Builds a running copy's manifest keys: {"windows", "x86_64", "nsis"} gives "windows-x86_64" then
 * "windows-x86_64-nsis", and an empty or "unknown" bundle gives only the first.
 */
#include "updater/target.h"

namespace sevaro::updater {

std::vector<std::string> targetNames(const Target& target) {
  std::vector<std::string> names{target.os + '-' + target.arch};
  if (!target.bundleType.empty() && target.bundleType != kUnknownBundleType) {
    names.push_back(names.front() + '-' + target.bundleType);
  }
  return names;
}

}  // namespace sevaro::updater
