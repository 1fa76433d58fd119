/*
 * Resolves a URL path to a file inside the updates folder in two stages. A textual check first
 * rejects suspicious paths. Then the canonical paths of folder and target are compared component
 * by component before the bytes are read and a content type is picked from the resolved file's
 * extension.
 */
#include "routes/update_files.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace sevaro::update_files {
namespace {

// Anything not listed is served as opaque bytes.
const std::map<std::string, std::string> kContentTypes = {
    {".json", "application/json"},
    {".sig", "text/plain; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".zip", "application/zip"},
    {".exe", "application/vnd.microsoft.portable-executable"},
    {".msi", "application/x-msi"},
};

bool isSafeRelativePath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos ||
      path.find('\\') != std::string::npos) {
    return false;
  }
  std::size_t start = 0;
  // Using <= lets the last segment be checked too. For "a/", start ends at 2, so the empty final
  // segment fails, while "pkg/app.zip" passes with segments "pkg" and "app.zip".
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const std::string_view segment(path.data() + start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::optional<File> read(const std::filesystem::path& folder, const std::string& relativePath) {
  if (!isSafeRelativePath(relativePath)) return std::nullopt;
  std::error_code error;
  const auto root = std::filesystem::canonical(folder, error);
  if (error) return std::nullopt;
  // canonical() resolves symbolic links, so a link pointing outside is caught too.
  const auto target = std::filesystem::canonical(root / relativePath, error);
  if (error || !std::filesystem::is_regular_file(target, error)) return std::nullopt;
  // A component-wise prefix test: every component of root must begin target, so a folder /u does
  // not admit /u2/x.
  const auto inside = std::mismatch(root.begin(), root.end(), target.begin(), target.end()).first;
  if (inside != root.end()) return std::nullopt;

  std::ifstream stream(target, std::ios::binary);
  if (!stream) return std::nullopt;
  File file{{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()},
            "application/octet-stream"};
  // The lookup is case-sensitive and uses the resolved target's extension, so ".ZIP" falls back to
  // octet-stream.
  if (const auto type = kContentTypes.find(target.extension().string());
      type != kContentTypes.end()) {
    file.contentType = type->second;
  }
  return file;
}

}  // namespace sevaro::update_files
