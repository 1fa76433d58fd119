/*
 * Writes administrator log lines. Each text is stamped with the UTC time to the second, redacted,
 * flattened to one line, and appended under a mutex to <folder>/<fileName>. If a line would push a
 * non-empty file past maxFileBytes, rotate first shifts the numbered files down one place and
 * drops the oldest.
 */
#include "log/rotating_log.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <utility>

namespace sevaro::log {
namespace {

constexpr std::string_view kRedacted = "***";

// "2026-12-14T11:20:03Z"
std::string utcNow() {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(now - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), long(time.hours().count()),
                long(time.minutes().count()), long(time.seconds().count()));
  return text;
}

// n = 0 is the current file itself. For "app.log", n = 2 gives "app.log.2".
std::filesystem::path numbered(const std::filesystem::path& file, int n) {
  return n == 0 ? file : std::filesystem::path(file.string() + "." + std::to_string(n));
}

}  // namespace

std::string redactSecrets(std::string_view text) {
  // Names that say a value is secret, alone or at the end of a longer name
  // (access_token, userPassword, api-key).
  static const std::string secretName =
      R"((?:[A-Za-z_-]*(?:token|password|passwd|pwd|secret|api[_-]?key)))";
  static const std::regex rules[] = {
      std::regex(R"((\bbearer\s+)[^\s"',;]+)", std::regex::icase),
      std::regex(R"(([a-z][a-z0-9+.-]*://)[^/\s@]+(?=@))", std::regex::icase),
      std::regex("(\"" + secretName + "\"\\s*:\\s*\")[^\"]*", std::regex::icase),
      std::regex("(\\b" + secretName + "\\s*[=:]\\s*)[^\\s&\"',;]+", std::regex::icase),
  };
  std::string out(text);
  // Line breaks are replaced before the rules run, so the patterns see the record as a single
  // line.
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  for (const auto& rule : rules) {
    out = std::regex_replace(out, rule, "$1" + std::string(kRedacted));
  }
  return out;
}

RotatingLog::RotatingLog(std::filesystem::path folder, std::string fileName, LogLimits limits)
    : folder_(std::move(folder)), fileName_(std::move(fileName)), limits_(limits) {}

// With keptFiles = 3, this removes "<name>.2", then renames ".1" to ".2" and the current file to
// ".1", so the next append starts a fresh file. It goes from the highest number down, so no rename
// lands on a file still to be moved. Numbers that do not exist are skipped.
std::expected<void, std::string> RotatingLog::rotate() {
  std::error_code error;
  const auto current = file();
  std::filesystem::remove(numbered(current, limits_.keptFiles - 1), error);
  for (int n = limits_.keptFiles - 2; n >= 0; --n) {
    const auto from = numbered(current, n);
    if (!std::filesystem::exists(from, error)) continue;
    std::filesystem::rename(from, numbered(current, n + 1), error);
    if (error) return std::unexpected("cannot rotate " + from.string() + ": " + error.message());
  }
  return {};
}

std::expected<void, std::string> RotatingLog::write(std::string_view text) {
  // The line is built before the lock is taken, so the time formatting and regular expressions run
  // outside it.
  const std::string line = utcNow() + " " + redactSecrets(text) + "\n";
  const std::scoped_lock lock(mutex_);
  std::error_code error;
  // The folder is created only when missing, and then limited to owner read, write and execute.
  if (!std::filesystem::is_directory(folder_, error)) {
    std::filesystem::create_directories(folder_, error);
    if (error) return std::unexpected("cannot make " + folder_.string() + ": " + error.message());
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  }
  const auto size = std::filesystem::file_size(file(), error);
  // A file that does not exist yet gives an error and is not rotated, and an empty file is never
  // rotated. With a cap of 262144, a 262100-byte file and a 60-byte line give 262160, which is
  // over the cap, so the files rotate first.
  if (!error && size > 0 && size + line.size() > limits_.maxFileBytes) {
    if (auto rotated = rotate(); !rotated) return rotated;
  }
  std::ofstream out(file(), std::ios::binary | std::ios::app);
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  // Closing flushes before the stream state is checked, so a failed flush is reported as well.
  out.close();
  if (!out) return std::unexpected("cannot write " + file().string());
  return {};
}

}  // namespace sevaro::log
