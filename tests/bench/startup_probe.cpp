// Benchmark probe: starts a program, reports when its top-level window titled
// <title> is first mapped, then, after <settle-ms>, the summed proportional set
// size of the program and all its descendants (UI, web and network processes).
// Usage: sevaro-startup-probe <title> <settle-ms> -- <program> [args...]
// Prints: startup_ms=<ms> pss_kib=<KiB>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads _NET_WM_NAME as UTF8_STRING, up to 1024 32-bit units. Returns an empty string when the
// call fails or the property is missing.
std::string utf8Title(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count,
                         &remaining, &data) != Success ||
      !data) {
    return {};
  }
  std::string title(reinterpret_cast<char*>(data), count);
  XFree(data);
  return title;
}

// Parent of every process, from /proc.
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> result;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only all-digit entries are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name in parentheses may contain spaces or ')', so parsing starts after the last
    // ')'. The state letter sits at close + 2, followed by the parent pid.
    const auto close = line.rfind(')');
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent) result[std::stoi(name)] = parent;
  }
  return result;
}

// Reads the Pss: value of smaps_rollup and discards the rest of every other line. Returns 0 if
// nothing can be read, as for a process that has already exited.
long pssKib(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  std::string unit;
  while (rollup >> key) {
    if (key == "Pss:") {
      rollup >> value >> unit;
      return value;
    }
    std::getline(rollup, unit);
  }
  return 0;
}

long treePssKib(pid_t root) {
  const auto parent = parents();
  std::vector<pid_t> tree{root};
  // The tree grows while it is walked, so each appended child is scanned in turn for its own
  // children. Indexing is used because push_back can reallocate the vector.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, ppid] : parent) {
      if (ppid == tree[i]) tree.push_back(pid);
    }
  }
  long total = 0;
  for (pid_t pid : tree) total += pssKib(pid);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: %s <title> <settle-ms> -- <program> [args...]\n", argv[0]);
    return 2;
  }
  const std::string title = argv[1];
  const int settleMs = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  // Selecting the root's substructure events before the fork reports MapNotify for every new
  // top-level window. XSync applies the selection before the program starts.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // The child leads its own group so that kill(-child) reaches everything it starts. Exit status
    // 127 marks a failed exec.
    setpgid(0, 0);
    execvp(argv[4], argv + 4);
    _exit(127);
  }

  double startupMs = -1;
  const auto deadline = started + std::chrono::seconds(30);
  // When no event is queued, it polls the socket for 100 ms so that the 30 s deadline is rechecked
  // without spinning.
  while (startupMs < 0 && std::chrono::steady_clock::now() < deadline) {
    if (!XPending(display)) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && utf8Title(display, event.xmap.window) == title) {
      startupMs =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
              .count();
    }
  }
  long pss = 0;
  if (startupMs >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    pss = treePssKib(child);
  }
  // Sends SIGTERM to the whole group and allows up to 5 s (50 × 100 ms) before SIGKILL and a
  // blocking reap.
  kill(-child, SIGTERM);
  for (int i = 0; i < 50 && waitpid(child, nullptr, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  if (startupMs < 0) {
    std::fprintf(stderr, "no window titled \"%s\" was shown within 30 s\n", title.c_str());
    return 1;
  }
  std::printf("startup_ms=%.1f pss_kib=%ld\n", startupMs, pss);
  return 0;
}
