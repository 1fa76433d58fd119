#pragma once

// A plain-text log for administrators: one line a record, each with its UTC
// time, in a folder the platform names. The file is capped in size and
// rotated, and secrets are taken out of every line before it is written.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace sevaro::log {

inline constexpr std::uint64_t kMaxLogFileBytes = std::uint64_t{256} * 1024;
// The current file and the older ones kept beside it ("<name>.1", "<name>.2").
inline constexpr int kKeptLogFiles = 3;

struct LogLimits {
  std::uint64_t maxFileBytes = kMaxLogFileBytes;
  int keptFiles = kKeptLogFiles;
};

// `text` with the values of tokens, passwords and other secrets replaced by
// "***": a bearer token, the password of an address ("https://user:pw@host"),
// and any value whose name ends in "token", "password", "pwd", "secret" or
// "api key", written as name=value, name: value or "name": "value". Line breaks become spaces, so a
// record is one line.
std::string redactSecrets(std::string_view text);

class RotatingLog {
 public:
  // Writes `<folder>/<fileName>`; the folder is made, private to this user,
  // when the first line is written.
  RotatingLog(std::filesystem::path folder, std::string fileName, LogLimits limits = {});

  // Appends "<UTC time> <text>" with secrets redacted. When the line would
  // take the file past its cap, the files move down one place first and the
  // oldest is dropped. Callable from any thread.
  std::expected<void, std::string> write(std::string_view text);

  std::filesystem::path file() const { return folder_ / fileName_; }

 private:
  std::expected<void, std::string> rotate();

  const std::filesystem::path folder_;
  const std::string fileName_;
  const LogLimits limits_;
  std::mutex mutex_;
};

}  // namespace sevaro::log
