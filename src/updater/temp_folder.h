#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sevaro::updater {

// A folder made fresh for one update, private to this user. Files are written
// into it under names the caller chooses. Clean-up removes only those files
// and then the folder if it is empty: it never touches anything else.
class TempFolder {
 public:
  // Creates "<parent>/<prefix><random>"; fails when that cannot be done.
  static std::expected<TempFolder, std::string> create(const std::filesystem::path& parent,
                                                       std::string_view prefix);

  TempFolder(TempFolder&& other) noexcept;
  TempFolder& operator=(TempFolder&&) = delete;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to a new file `name` (a plain file name) inside the folder.
  std::expected<std::filesystem::path, std::string> write(std::string_view name,
                                                          std::span<const std::byte> bytes);

  // Leaves the folder and its files in place (an installer runs from it).
  void keep() { kept_ = true; }

 private:
  explicit TempFolder(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
  std::vector<std::filesystem::path> files_;
  bool kept_ = false;
};

}  // namespace sevaro::updater
