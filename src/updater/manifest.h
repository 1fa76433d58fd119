#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "updater/error.h"
#include "updater/version.h"

namespace sevaro::updater {

// A manifest is small; anything larger is refused before it is parsed.
inline constexpr std::size_t kMaxManifestBytes = std::size_t{1024} * 1024;

// Where a package lies and its signature (Base64 of the signature file's text).
struct PackageLocation {
  std::string url;
  std::string signature;
};

// The release manifest served by an update endpoint.
struct Manifest {
  Version version;                     // from `version`, or its alias `name`
  std::optional<std::string> notes;    // `notes`
  std::optional<std::string> pubDate;  // `pub_date`, checked to be RFC 3339
  // `platforms`: target name -> {url, signature}; when absent, the flat
  // `url` and `signature` hold the one package.
  std::optional<nlohmann::json> platforms;
  std::optional<PackageLocation> flat;
  nlohmann::json raw;  // the object as received
};

std::expected<Manifest, std::string> parseManifest(std::string_view body);

// The package for the first of `targetNames` that the manifest lists, or the
// flat package. A missing target is an error that names the names tried.
std::expected<PackageLocation, Error> findPackage(const Manifest& manifest,
                                                  std::span<const std::string> targetNames);

// A full RFC 3339 date-time: date, time (fraction optional) and offset.
bool isRfc3339DateTime(std::string_view text);

}  // namespace sevaro::updater
