/*
 * Describes the running copy for the update service: the path of its executable, the arguments it
 * was started with, and whether its folder holds the NSIS uninstaller. That last check is what
 * decides the bundle type reported by updateTarget.
 */
#include "platform/windows/update/update_target.h"

#include <windows.h>
// The other Windows headers build on this one.
#include <shellapi.h>

#include <system_error>

#include "platform/windows/text/wide_text.h"

namespace sevaro::platform::windows::update {

std::expected<std::filesystem::path, std::string> runningExecutable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // When the buffer is too small, GetModuleFileNameW truncates the path and returns the buffer
    // size. A length equal to the size therefore means "try again larger": 260, then 520, then
    // 1040, until the whole path fits.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return std::unexpected("cannot find the running program: " +
                             text::windowsErrorText(GetLastError()));
    }
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path);
    }
    path.resize(path.size() * 2);
  }
}

std::vector<std::string> programArguments() {
  int count = 0;
  // argv[0] is the program's name, so copying starts at 1. When parsing fails the list is empty,
  // and the array must be freed with LocalFree.
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (argv == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(text::toUtf8(argv[i]));
  LocalFree(static_cast<void*>(argv));
  return arguments;
}

std::string bundleTypeOf(const std::filesystem::path& programFolder) {
  // With the error_code overload, a missing or unreadable folder gives updater::kUnknownBundleType
  // instead of throwing.
  std::error_code error;
  return std::filesystem::is_regular_file(programFolder / kUninstallerName, error)
             ? std::string(kNsisBundleType)
             : std::string(updater::kUnknownBundleType);
}

updater::Target updateTarget(const std::filesystem::path& executable) {
  // The bundle type is judged by the folder containing the executable, not by the executable
  // itself.
  return {"windows", "x86_64", bundleTypeOf(executable.parent_path())};
}

}  // namespace sevaro::platform::windows::update
