/*
 * Helpers for tests that run real Windows programs and processes. ScratchFolder gives each test a
 * temporary folder that is removed on destruction. runAndWait starts a command line and bounds how
 * long it waits, and waitForRecord polls for a file another process writes, then reads its lines.
 * ScopedEnvironment sets a variable for its lifetime and then puts back the earlier value, so
 * processes started meanwhile inherit it. buildPath and readBytes turn build paths and files into
 * values that tests compare.
 */
#include "windows_test_support.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace sevaro::testing {

ScratchFolder::ScratchFolder() {
  std::random_device random;
  // The random number and the process id together keep the folders of parallel test runs apart.
  path_ = std::filesystem::temp_directory_path() /
          ("sevaro-test-" + std::to_string(random()) + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps the destructor from throwing when files in the folder are still
  // held open.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path buildPath(const char* zPath) {
  // make_preferred turns forward slashes into backslashes, so Z:/a/b becomes Z:\a\b.
  return std::filesystem::path(zPath).make_preferred();
}

std::vector<std::byte> readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing file leaves the stream failed, which yields an empty vector.
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> bytes(chars.size());
  std::memcpy(bytes.data(), chars.data(), chars.size());
  return bytes;
}

std::optional<std::vector<std::string>> waitForRecord(const std::filesystem::path& file,
                                                      std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The file is polled every 100 ms, and a file that has not appeared by the deadline gives
  // nothing.
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::optional<unsigned long> runAndWait(const std::wstring& commandLine,
                                        std::chrono::seconds limit) {
  // CreateProcessW may write into its command-line buffer, so it gets a copy that this function
  // owns.
  std::wstring mutableLine = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return std::nullopt;
  }
  // The thread handle is never used; only the process handle is waited on.
  CloseHandle(process.hThread);
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
  std::optional<unsigned long> result;
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result = code;
  } else {
    // A process still running at the limit is ended with exit code 1, and the result stays empty.
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hProcess);
  return result;
}

namespace {

std::optional<std::wstring> readEnvironment(const wchar_t* name) {
  // Called with no buffer, the returned size counts the terminating null; zero is taken as an
  // absent variable.
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  // The second call returns the length without the null, which trims the buffer to the value.
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

void writeEnvironment(const wchar_t* name, const std::optional<std::wstring>& value) {
  SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const std::optional<std::wstring>& value)
    : name_(name), previous_(readEnvironment(name)) {
  writeEnvironment(name, value);
}

ScopedEnvironment::~ScopedEnvironment() { writeEnvironment(name_.c_str(), previous_); }

}  // namespace sevaro::testing
