#pragma once

#include <string>
#include <string_view>

#include "updater/target.h"

namespace sevaro::updater {

// Where the release manifest lies on the service host.
inline constexpr std::string_view kManifestPath = "/sevaro-updates/latest.json";

// "https://" + host[:port] + the manifest path.
std::string manifestEndpoint(std::string_view serviceHost);

// Replaces "{{current_version}}", "{{target}}" (the operating system),
// "{{arch}}" and "{{bundle_type}}", also written percent-encoded
// ("%7B%7Bcurrent_version%7D%7D", either letter case).
std::string expandPlaceholders(std::string_view endpoint, std::string_view currentVersion,
                               const Target& target);

// Whether the address uses HTTPS and names a host.
bool isHttpsUrl(std::string_view url);

}  // namespace sevaro::updater
