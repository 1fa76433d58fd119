/*
 * Makes a private, randomly named folder for one update, records each file written into it, and
 * removes exactly those files and then the folder on destruction unless keep() was called. create
 * tries several random names and restricts the folder to its owner. write refuses names that could
 * leave the folder or overwrite an existing file. Moving transfers the clean-up duty, so only one
 * object removes anything.
 */
#include "updater/temp_folder.h"

#include <sodium.h>

#include <array>
#include <fstream>

namespace sevaro::updater {
namespace {

constexpr int kCreateAttempts = 8;

// 8 random bytes become 16 lowercase hex digits plus a terminator, so the prefix "update-" gives
// "update-" followed by 16 hex digits.
std::string randomSuffix() {
  std::array<unsigned char, 8> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::array<char, bytes.size() * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return hex.data();
}

bool isPlainFileName(std::string_view name) {
  // The explicit length 4 makes the NUL character part of the set. Both separator kinds, the
  // colon, and "." or ".." are refused.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0:", 4)) == std::string_view::npos;
}

}  // namespace

std::expected<TempFolder, std::string> TempFolder::create(const std::filesystem::path& parent,
                                                          std::string_view prefix) {
  // libsodium must be initialised before randombytes_buf is used.
  if (sodium_init() < 0) return std::unexpected("no random numbers for a temporary folder");
  std::error_code error;
  // A taken name just moves on to another random name; any real filesystem error ends the
  // attempts.
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    auto path = parent / (std::string(prefix) + randomSuffix());
    // create_directory is false without an error when the name is taken.
    if (std::filesystem::create_directory(path, error)) {
      // Permissions are replaced with owner read, write and execute only. If that fails, the new
      // folder is removed and create fails.
      std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
      if (error) {
        std::filesystem::remove(path);
        break;
      }
      return TempFolder(std::move(path));
    }
    if (error) break;
  }
  return std::unexpected("cannot make a temporary folder in " + parent.string() +
                         (error ? ": " + error.message() : ""));
}

TempFolder::TempFolder(TempFolder&& other) noexcept
    : path_(std::move(other.path_)), files_(std::move(other.files_)), kept_(other.kept_) {
  other.path_.clear();
  other.files_.clear();
}

TempFolder::~TempFolder() {
  if (path_.empty() || kept_) return;
  std::error_code ignored;
  // Errors are ignored. Files not written through write() are never removed, so a folder holding
  // them stays.
  for (const auto& file : files_) std::filesystem::remove(file, ignored);
  std::filesystem::remove(path_, ignored);  // only when it is empty
}

std::expected<std::filesystem::path, std::string> TempFolder::write(
    std::string_view name, std::span<const std::byte> bytes) {
  if (!isPlainFileName(name)) {
    return std::unexpected("\"" + std::string(name) + "\" is not a plain file name");
  }
  auto file = path_ / name;
  std::error_code error;
  // A failure to check for the file counts as a refusal too.
  if (std::filesystem::exists(file, error) || error) {
    return std::unexpected(file.string() + " already exists");
  }
  // The file is recorded before writing, so even a partly written file is removed later.
  files_.push_back(file);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  // close() comes before the state check, so a failure while flushing also counts as a failed
  // write.
  if (!out) return std::unexpected("cannot write " + file.string());
  return file;
}

}  // namespace sevaro::updater
