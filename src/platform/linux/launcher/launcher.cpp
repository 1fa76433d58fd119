#include "platform/linux/launcher/launcher.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/linux/instance_client/unix_handover_client.h"

namespace sevaro::platform::linux_os::launcher {

namespace client = instance_client;
namespace si = single_instance;

Next handOverToRunning(const char* runtimeDir, std::string_view identifier,
                       const si::Handover& own) {
  const auto paths = client::guardPaths(runtimeDir, identifier);
  if (!paths) return Next::StartDesktop;
  const auto handed = client::handOver(paths->endpoint, si::kHandoverKind, si::encodeHandover(own));
  if (handed) return Next::End;
  // Nothing answers, or the instance is ending: the desktop program's guard
  // waits for it and decides.
  if (handed.error().failure != client::HandoverFailure::NotTaken) return Next::StartDesktop;
  // As the guard does: the instance that was reached stays the one.
  client::reportFailedHandover(paths->lock, handed.error().reason);
  return Next::End;
}

std::string currentDirectory() {
  const char* pwd = std::getenv("PWD");
  struct stat named {};
  struct stat current {};
  if (pwd && pwd[0] == '/' && stat(pwd, &named) == 0 && stat(".", &current) == 0 &&
      named.st_dev == current.st_dev && named.st_ino == current.st_ino) {
    return pwd;
  }
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

std::string desktopProgramBeside(std::string_view launcher) {
  const auto slash = launcher.rfind('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view(".") : launcher.substr(0, slash);
  return std::string(folder) + "/" + std::string(kDesktopProgramName);
}

void startDesktop(char** argv) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) {
    std::cerr << "sevaro: cannot find this program's folder: " << std::strerror(errno) << '\n';
    return;
  }
  const std::string desktop = desktopProgramBeside(std::string_view(self, static_cast<std::size_t>(length)));
  // The arguments as the user gave them, argv[0] included: a later hand-over carries them.
  execv(desktop.c_str(), argv);
  std::cerr << "sevaro: cannot start " << desktop << ": " << std::strerror(errno) << '\n';
}

}  // namespace sevaro::platform::linux_os::launcher
