#pragma once

// The program a user starts. A later start hands itself to the running
// instance before any desktop library is loaded; otherwise the desktop
// program, installed beside it, replaces this process (same process id, same
// arguments) and takes the single-instance guard itself.

#include <string>
#include <string_view>

#include "single_instance/handover.h"

namespace sevaro::platform::linux_os::launcher {

inline constexpr std::string_view kDesktopProgramName = "sevaro-desktop";

enum class Next {
  End,           // the running instance took this start, or was reached but did not
  StartDesktop,  // no instance answered at once: the desktop program decides
};

// One look at the running instance's socket under `runtimeDir`: hands `own`
// over when an instance of this user answers. Everything else (no runtime
// folder, a stale socket, an instance still starting, another user's socket)
// is left to the desktop program's guard, which waits and says why.
Next handOverToRunning(const char* runtimeDir, std::string_view identifier,
                       const single_instance::Handover& own);

// The working directory as GLib's g_get_current_dir() gives it: $PWD when it
// names the current folder (keeping the user's symbolic links), else getcwd().
std::string currentDirectory();

// The desktop program in the folder of `launcher` (this program's resolved path).
std::string desktopProgramBeside(std::string_view launcher);

// Replaces this process with the desktop program beside this one, with the
// same arguments; returns only on failure, having said why on standard error.
void startDesktop(char** argv);

}  // namespace sevaro::platform::linux_os::launcher
