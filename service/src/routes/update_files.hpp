// Serves the files of the updates folder (release manifest, packages and
// their signatures) under /sevaro-updates/. Only regular files inside the
// folder are served; any path that could leave it is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sevaro::update_files {

struct File {
  std::vector<char> content;
  std::string contentType;
};

// The file at `relativePath` (as decoded from the URL) inside `folder`.
std::optional<File> read(const std::filesystem::path& folder, const std::string& relativePath);

}  // namespace sevaro::update_files
