/*
 * Launches the service binary as a child process and manages its life for the tests. start wires
 * the child's stdout to a pipe and its stderr to a log file, then blocks until the first stdout
 * line announces the port. stop sends SIGTERM and falls back to SIGKILL after kStopTimeout.
 * runToEnd runs the binary to its end with stdout discarded and stderr captured. Pipe and
 * SpawnActions own their OS handles, so every early return releases them.
 */
#include "service_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace sevaro::testing {
namespace {

// Seeding hashes a password; under the sanitizers start-up takes longer.
constexpr std::chrono::seconds kStartTimeout{30};
constexpr std::chrono::seconds kStopTimeout{30};
// start checks the first stdout line against this prefix and parses the port from the characters
// after it.
constexpr std::string_view kListeningPrefix = "sevaro-service listening on https://127.0.0.1:";

// Both ends are close-on-exec, so the child keeps only what the spawn actions duplicate onto its
// standard streams. A failed pipe2 leaves both ends at -1, which makes ok() false.
class Pipe {
 public:
  Pipe() {
    if (pipe2(ends_.data(), O_CLOEXEC) != 0) ends_ = {-1, -1};
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  bool ok() const { return ends_[0] >= 0; }
  int read() const { return ends_[0]; }
  int write() const { return ends_[1]; }
  void closeRead() { closeEnd(0); }
  void closeWrite() { closeEnd(1); }

 private:
  // Resetting to -1 lets an explicit closeWrite and the destructor run in any order without
  // closing a descriptor twice.
  void closeEnd(int index) {
    if (ends_[index] >= 0) ::close(ends_[index]);
    ends_[index] = -1;
  }
  std::array<int, 2> ends_{};
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

// argv points into binary and copies, so both must live until posix_spawn returns. The program
// path comes first, then the given arguments, then the null terminator.
std::expected<pid_t, std::string> spawn(const std::vector<std::string>& arguments,
                                        SpawnActions& actions) {
  std::vector<char*> argv;
  // The benchmark may compare another build of the service with this one.
  const char* other = std::getenv("SEVARO_BENCH_SERVICE_BINARY");
  // An empty value counts as unset and falls back to kServiceBinary.
  std::string binary = other && *other ? other : kServiceBinary;
  argv.push_back(binary.data());
  std::vector<std::string> copies = arguments;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int error =
          posix_spawn(&pid, binary.c_str(), actions.get(), nullptr, argv.data(), environ);
      error != 0) {
    return std::unexpected("cannot start " + binary);
  }
  return pid;
}

// Waits up to the timeout; kills the process when it does not end in time.
int waitForExit(pid_t pid, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  // Polls with WNOHANG every 10 ms. Past the deadline the process is killed and reaped with a
  // blocking wait. The result is the exit code, or 128 plus the signal, so a SIGKILL (9) gives
  // 137.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

std::string readAll(const std::filesystem::path& file) {
  std::ifstream stream(file);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Reads the service's first stdout line, or nothing when it ends or times out.
std::optional<std::string> readFirstLine(int fd, std::chrono::seconds timeout) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd poller{fd, POLLIN, 0};
    // A timed-out or failed poll just loops back, and the deadline check above ends the wait. A
    // read that returns 0 means the child closed stdout, for example by exiting early.
    if (poll(&poller, 1, static_cast<int>(left.count())) <= 0) continue;
    char c = 0;
    if (::read(fd, &c, 1) != 1) return std::nullopt;
    // Reading one byte at a time consumes nothing past the first line, and the newline is not
    // kept.
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so path_ takes the name it actually created.
  std::string pattern = (std::filesystem::temp_directory_path() / "sevaro-service-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> commandLine(const ServiceOptions& options) {
  std::vector<std::string> arguments = {"--port", "0",         "--db",  options.database.string(),
                                        "--cert", kServerCert, "--key", kServerKey};
  if (options.seed) arguments.insert(arguments.end(), {"--seed", options.seed->string()});
  for (const auto& origin : options.allowedOrigins) {
    arguments.insert(arguments.end(), {"--allow-origin", origin});
  }
  if (options.updatesDir)
    arguments.insert(arguments.end(), {"--updates-dir", options.updatesDir->string()});
  if (options.fixedCaptcha)
    arguments.insert(arguments.end(), {"--fixed-captcha", *options.fixedCaptcha});
  if (options.testControls) arguments.push_back("--test-controls");
  arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
  return arguments;
}

std::expected<ServiceProcess, std::string> ServiceProcess::start(
    const ServiceOptions& options, const std::filesystem::path& logFile) {
  Pipe output;
  if (!output.ok()) return std::unexpected("pipe failed");
  SpawnActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), output.write(), STDOUT_FILENO);
  // stderr is opened for appending, so several starts can share one log file.
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, logFile.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  auto pid = spawn(commandLine(options), actions);
  if (!pid) return std::unexpected(pid.error());
  // The parent's copy of the write end must be closed here. Otherwise the pipe never reaches
  // end-of-file, and a child that exits early would only show up as a timeout.
  output.closeWrite();

  // The object is built before the wait so that a failed start still stops the child; port stays 0
  // until the line is parsed.
  ServiceProcess process(*pid, 0);
  const auto line = readFirstLine(output.read(), kStartTimeout);
  if (!line || !line->starts_with(kListeningPrefix)) {
    process.stop();
    return std::unexpected("the service did not start; its log:\n" + readAll(logFile));
  }
  process.port_ = std::atoi(line->c_str() + kListeningPrefix.size());
  return process;
}

ServiceProcess::ServiceProcess(ServiceProcess&& other) noexcept
    : pid_(other.pid_), port_(other.port_) {
  // A zero pid makes the moved-from object's stop, and so its destructor, do nothing.
  other.pid_ = 0;
}

ServiceProcess::~ServiceProcess() { stop(); }

int ServiceProcess::stop() {
  if (pid_ <= 0) return 0;
  kill(pid_, SIGTERM);
  const int status = waitForExit(pid_, kStopTimeout);
  // Clearing pid_ makes a second call return 0 without sending a signal.
  pid_ = 0;
  return status;
}

void ignoreBrokenConnections() { ::signal(SIGPIPE, SIG_IGN); }

std::expected<Finished, std::string> runToEnd(const std::vector<std::string>& arguments) {
  TempDir dir;
  const auto errors = dir.path() / "stderr.txt";
  SpawnActions actions;
  // stdout is discarded. stderr goes to a truncated file inside a temporary directory, which is
  // removed when runToEnd returns, after the text has been read.
  posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto pid = spawn(arguments, actions);
  if (!pid) return std::unexpected(pid.error());
  const int status = waitForExit(*pid, kStopTimeout);
  return Finished{status, readAll(errors)};
}

}  // namespace sevaro::testing
