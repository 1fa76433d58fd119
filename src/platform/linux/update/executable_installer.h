#pragma once

// Linux installation: the package is the program itself, which replaces the
// running executable file in one step. A copy installed from the Debian
// package is the package manager's to update and is never replaced.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "updater/installer.h"
#include "updater/target.h"

namespace sevaro::platform::linux_os::update {

// The kinds of package a Linux build is installed from: the bare executable,
// which updates itself, and the Debian package, which the system's package
// manager updates.
inline constexpr std::string_view kBundleType = "bin";
inline constexpr std::string_view kDebBundleType = "deb";
// Prefix of the new copy while it is written beside the program.
inline constexpr std::string_view kPartialFilePrefix = ".sevaro-update-";

// The kind of package `executable` was installed from: a program under /usr
// (but not /usr/local, the administrator's own) belongs to the package
// manager, everything else is a bare executable.
std::string_view bundleTypeOf(const std::filesystem::path& executable);

// This build as the manifest names it: "linux", the processor, and the
// bundle kind of `executable`.
updater::Target updateTarget(const std::filesystem::path& executable);

// The running program's file (symbolic links resolved). Read it at start-up:
// once the file has been replaced, the system reports it as deleted.
std::expected<std::filesystem::path, std::string> runningExecutable();

// Writes `bytes` beside `executable` under a temporary name with the
// executable's permissions, syncs it and renames it over the executable, so
// that the file is either the old or the new program, never a mix. On any
// failure the old file is untouched and the temporary file removed; a folder
// the user may not write to fails with ErrorKind::NotWritable before anything
// is written.
std::expected<void, updater::Error> replaceExecutable(const std::filesystem::path& executable,
                                                      std::span<const std::byte> bytes);

// Installs a verified package that must be a Linux executable (ELF); refuses
// a program the package manager installed.
class ExecutableInstaller : public updater::Installer {
 public:
  explicit ExecutableInstaller(std::filesystem::path executable)
      : executable_(std::move(executable)) {}

  std::expected<updater::InstallOutcome, updater::Error> install(
      std::span<const std::byte> package) override;

 private:
  std::filesystem::path executable_;
};

}  // namespace sevaro::platform::linux_os::update
