#pragma once

// The Windows side of an installation as data: which installer a verified
// package holds, where it is written, and the command that starts it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "updater/error.h"
#include "updater/temp_folder.h"

namespace sevaro::updater {

inline constexpr std::string_view kTempFolderPrefix = "sevaro-update-";
// Our own names for the installer inside the temporary folder.
inline constexpr std::string_view kSetupProgramName = "sevaro-setup.exe";
inline constexpr std::string_view kMsiPackageName = "sevaro-setup.msi";

enum class InstallerKind { SetupProgram, MsiPackage };

// How much the installer shows: "passive" (progress only, no questions),
// "quiet" (nothing) or "basicUi".
enum class InstallMode { Passive, Quiet, BasicUi };

struct PreparedInstaller {
  TempFolder folder;
  std::filesystem::path path;
  InstallerKind kind;
};

// Writes the installer of a verified package into a fresh folder under
// `tempRoot`: the package itself when it is a setup program or an MSI package,
// or the first entry of a ZIP archive whose name ends in ".exe" or ".msi".
std::expected<PreparedInstaller, Error> prepareWindowsInstaller(
    std::span<const std::byte> package, const std::filesystem::path& tempRoot,
    std::uint64_t maxBytes);

struct Command {
  std::string program;
  std::string parameters;  // one command-line text
};

// One argument quoted for a Windows command line, so that the program's
// argument parser gets it back unchanged.
std::string quoteWindowsArgument(std::string_view argument);

// The parameters of an NSIS setup program: "/P /UPDATE /R /ARGS" and the
// program's arguments, each quoted (quiet mode "/S", basic mode neither and no "/R").
std::string setupProgramParameters(InstallMode mode, std::span<const std::string> arguments);

// msiexec from the system folder (SYSTEMROOT + "\System32", the bare name
// without it) with "/i <package> /passive /promptrestart AUTOLAUNCHAPP=True"
// and LAUNCHAPPARGS when the program has arguments.
Command msiexecCommand(const std::optional<std::string>& systemRoot, std::string_view packagePath,
                       InstallMode mode, std::span<const std::string> arguments);

}  // namespace sevaro::updater
