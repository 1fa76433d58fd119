#pragma once

// Helpers of the update back end's tests under Wine.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sevaro::testing {

// A fresh, empty folder under the temp folder, removed with its contents.
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A build-machine path of the build (Z:/...) as a Windows path.
std::filesystem::path buildPath(const char* zPath);

std::vector<std::byte> readBytes(const std::filesystem::path& file);

// The lines of the file record_arguments writes, once it exists.
std::optional<std::vector<std::string>> waitForRecord(const std::filesystem::path& file,
                                                      std::chrono::seconds limit);

// Runs a command line and waits for it; its exit code, or nothing when it
// could not be started or did not end within `limit`.
std::optional<unsigned long> runAndWait(const std::wstring& commandLine,
                                        std::chrono::seconds limit);

// Sets an environment variable of this process (inherited by what it starts)
// for the lifetime of the object; an empty optional removes the variable.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, const std::optional<std::wstring>& value);
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();

 private:
  std::wstring name_;
  std::optional<std::wstring> previous_;
};

}  // namespace sevaro::testing
