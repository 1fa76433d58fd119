/*
 * Replaces a file's contents by writing them to a hidden, randomly named file in the same folder
 * and renaming it over the target, so a reader sees either the old file or the new one. On failure
 * the temporary is removed, and the error text names the target path.
 */
#include "desktop/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

namespace sevaro::desktop {

namespace {

// A name beside the target that no one else picks: ".<name>.<random>.part".
std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
  std::random_device random;
  // Two random values joined as decimal text make a clash with another writer's temporary
  // unlikely.
  const auto tag = std::to_string(random()) + std::to_string(random());
  auto name = std::filesystem::path(".").concat(path.filename().native());
  name += "." + tag + ".part";
  return path.parent_path() / name;
}

std::string failure(const std::filesystem::path& path, const std::string& reason) {
  return "cannot write " + path.string() + ": " + reason;
}

}  // namespace

std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& path,
                                                     std::string_view bytes) {
  if (path.filename().empty()) return std::unexpected(failure(path, "not a file name"));
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    return std::unexpected(failure(path, "it is a folder"));
  }
  const auto temporary = temporaryBeside(path);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected(failure(path, std::strerror(errno)));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // close flushes the stream, so this check also catches a failure of the final write.
    if (!out) {
      const std::string reason = std::strerror(errno);
      std::filesystem::remove(temporary, error);
      return std::unexpected(failure(path, reason.empty() ? "write failed" : reason));
    }
  }
  // The temporary sits in the target's folder, so the rename stays within one file system.
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return std::unexpected(failure(path, error.message()));
  }
  return {};
}

}  // namespace sevaro::desktop
