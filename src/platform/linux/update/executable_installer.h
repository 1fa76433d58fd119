#pragma once

// Linux installation: the package is the program itself, which replaces the
// running executable file in one step.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "updater/installer.h"
#include "updater/target.h"

namespace sevaro::platform::linux_os::update {

// The kind of package a Linux build is installed from: the bare executable.
inline constexpr std::string_view kBundleType = "bin";
// Prefix of the new copy while it is written beside the program.
inline constexpr std::string_view kPartialFilePrefix = ".sevaro-update-";

// This build as the manifest names it: "linux", the processor, kBundleType.
updater::Target updateTarget();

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

// Installs a verified package that must be a Linux executable (ELF).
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
