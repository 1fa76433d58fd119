// The `sevaro` program: no GLib, GTK or WebKit, so that a later start reaches
// the running instance without loading them.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/identity.h"
#include "platform/linux/launcher/launcher.h"

int main(int argc, char** argv) {
  namespace launcher = sevaro::platform::linux_os::launcher;
  const sevaro::single_instance::Handover own{
      .workingDirectory = launcher::currentDirectory(),
      .arguments = std::vector<std::string>(argv, argv + argc)};
  if (launcher::handOverToRunning(std::getenv("XDG_RUNTIME_DIR"), sevaro::app::kIdentifier, own) ==
      launcher::Next::End) {
    return EXIT_SUCCESS;
  }
  launcher::startDesktop(argv);
  return EXIT_FAILURE;
}
