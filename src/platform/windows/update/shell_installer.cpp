/*
 * Starts a downloaded installer through the Windows shell. install() has
 * updater::prepareWindowsInstaller write the package into a fresh folder under tempRoot_, builds
 * either an msiexec command or a setup-program command from the mode and arguments, and passes it
 * to launch_, which is shellOpen unless another callable is given. Whether the folder is kept
 * depends only on whether the launcher reports a start.
 */
#include "platform/windows/update/shell_installer.h"

#include <windows.h>
// The other Windows headers build on this one.
#include <objbase.h>
#include <shellapi.h>

#include <optional>

#include "platform/windows/text/wide_text.h"
#include "updater/package.h"

namespace sevaro::platform::windows::update {
namespace {

// Returns the variable as UTF-8, or nothing when it is unset or empty. The first call reports the
// size including the terminator: a ten-character value gives 11. The second call writes the ten
// characters and returns 10, so the string is cut to 10.
std::optional<std::string> environmentVariable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  // A value that grew between the two calls returns at least `size`, and 0 means failure; both
  // give no value rather than a cut-off one.
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return text::toUtf8(value);
}

}  // namespace

std::expected<void, std::string> shellOpen(const updater::Command& command) {
  // The shell may hand the start to COM-based extensions on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring file = text::toWideReplacing(command.program);
  const std::wstring parameters = text::toWideReplacing(command.parameters);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // NOASYNC makes ShellExecuteExW finish the start before it returns, so COM can be uninitialized
  // straight after. NO_UI keeps failures out of dialogs, so they come back only as the returned
  // error text.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  // Empty parameters are passed as null rather than as an empty string.
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  const bool started = ShellExecuteExW(&info) != FALSE;
  // The error is read before CoUninitialize, which could otherwise overwrite it.
  const DWORD error = GetLastError();
  // SUCCEEDED includes S_FALSE (COM already initialized on this thread), which also needs a
  // matching CoUninitialize. A failed initialization, such as a different apartment mode, is not
  // undone.
  if (SUCCEEDED(com)) CoUninitialize();
  if (!started) return std::unexpected(text::windowsErrorText(error));
  return {};
}

ShellInstaller::ShellInstaller(std::vector<std::string> arguments, std::filesystem::path tempRoot,
                               updater::InstallMode mode, Launcher launch)
    : arguments_(std::move(arguments)),
      tempRoot_(std::move(tempRoot)),
      mode_(mode),
      launch_(std::move(launch)) {}

std::expected<updater::InstallOutcome, updater::Error> ShellInstaller::install(
    std::span<const std::byte> package) {
  // The package is bounded by kMaxPackageBytes, and the preparation's error is returned unchanged.
  auto prepared = updater::prepareWindowsInstaller(package, tempRoot_, updater::kMaxPackageBytes);
  if (!prepared) return std::unexpected(prepared.error());

  const std::string path = text::toUtf8(prepared->path.wstring());
  updater::Command command;
  if (prepared->kind == updater::InstallerKind::MsiPackage) {
    // Which system folder msiexec comes from is decided by msiexecCommand, including when
    // SYSTEMROOT is absent.
    command = updater::msiexecCommand(environmentVariable(L"SYSTEMROOT"), path, mode_, arguments_);
  } else {
    command = {path, updater::setupProgramParameters(mode_, arguments_)};
  }
  if (auto started = launch_(command); !started) {
    // The folder and the installer in it are removed with `prepared`.
    return std::unexpected(updater::Error{
        updater::ErrorKind::Install, "cannot start the installer " + path + ": " + started.error() +
                                         "; the running program is unchanged"});
  }
  // This is reached only after the launcher reports a start, so the folder stays for the installer
  // instead of being removed along with `prepared`.
  prepared->folder.keep();
  return updater::InstallOutcome{updater::InstallOutcome::Next::Exit, {}};
}

}  // namespace sevaro::platform::windows::update
