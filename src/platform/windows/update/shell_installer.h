#pragma once

// Windows installation: the verified package's installer is written into a
// fresh temporary folder and started; it replaces the program and starts it
// again, while this process ends.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "updater/installer.h"
#include "updater/windows_installer.h"

namespace sevaro::platform::windows::update {

// Starts `command` through the Windows shell ("open" verb, shown normally)
// without waiting for it; the error names the Windows error.
std::expected<void, std::string> shellOpen(const updater::Command& command);

// Installs a verified package that holds an NSIS setup program or an MSI
// package (alone or in a ZIP archive): a setup program is started with the
// update parameters and the program's own arguments, an MSI package through
// msiexec from the system folder named by SYSTEMROOT. On success the folder
// stays for the installer and the answer is InstallOutcome::Next::Exit; when
// the installer cannot be started, the folder is removed and the error says why.
class ShellInstaller : public updater::Installer {
 public:
  using Launcher = std::function<std::expected<void, std::string>(const updater::Command&)>;

  // `arguments`: the running program's arguments, handed to the new version.
  // `tempRoot`: where the installer's folder is made (the user's temp folder).
  ShellInstaller(std::vector<std::string> arguments, std::filesystem::path tempRoot,
                 updater::InstallMode mode = updater::InstallMode::Passive,
                 Launcher launch = shellOpen);

  std::expected<updater::InstallOutcome, updater::Error> install(
      std::span<const std::byte> package) override;

 private:
  std::vector<std::string> arguments_;
  std::filesystem::path tempRoot_;
  updater::InstallMode mode_;
  Launcher launch_;
};

}  // namespace sevaro::platform::windows::update
