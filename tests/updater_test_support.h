// Helpers of the update service's tests: scratch folders, minisign keys made
// with the minisign tool, ZIP archives built in memory and an event loop that
// the test thread drains.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sevaro::updater::testing {

// A fresh folder under the system's temporary folder, removed with its contents.
class Scratch {
 public:
  Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view content);
std::span<const std::byte> bytesOf(std::string_view text);
std::string toBase64(std::string_view bytes);
// Every file below `folder`, relative to it.
std::vector<std::string> listFiles(const std::filesystem::path& folder);

// Runs a program found on PATH with its arguments (no shell) and returns its exit
// status; its output is discarded.
int runProgram(const std::vector<std::string>& argv);

// A key pair made by the minisign tool, without a password.
class MinisignKey {
 public:
  explicit MinisignKey(std::filesystem::path folder);
  // Base64 of the public key file, the form the update service is configured with.
  std::string publicKeyBase64() const;
  // The text of the signature file for `file`.
  std::string sign(const std::filesystem::path& file, const std::string& trustedComment,
                   bool legacy = false) const;

 private:
  std::filesystem::path folder_;
};

struct ZipSpec {
  std::string name;
  std::string data;
  bool deflate = true;
  std::uint16_t flags = 0;
  std::uint16_t method = 0xFFFF;  // written as is when set; otherwise 0 or 8
  std::int64_t crcDelta = 0;      // added to the true CRC-32
};
// A ZIP archive of the entries, in order, with a central directory.
std::string buildZip(const std::vector<ZipSpec>& entries);

// Collects what the service posts to the event loop; the test thread runs it.
class TestLoop {
 public:
  std::function<void(std::function<void()>)> poster();
  // Runs posted tasks until `done` holds; false when it did not within the time.
  bool runUntil(const std::function<bool()>& done,
                std::chrono::seconds timeout = std::chrono::seconds(60));

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace sevaro::updater::testing
