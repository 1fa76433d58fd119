// Starts the real sevaro-service binary on a free loopback port with a
// temporary database, and stops it again (used by the tests and the benchmark).
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sevaro::testing {

inline constexpr const char* kServiceBinary = SEVARO_SERVICE_BINARY;
inline constexpr const char* kDemoSeed = SEVARO_DEMO_SEED;
inline constexpr const char* kCaCert = SEVARO_CA_CERT;
inline constexpr const char* kServerCert = SEVARO_SERVER_CERT;
inline constexpr const char* kServerKey = SEVARO_SERVER_KEY;
inline constexpr const char* kTestCaptcha = "2468";

// A fresh directory under the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ServiceOptions {
  std::filesystem::path database;
  std::optional<std::filesystem::path> seed = std::filesystem::path(kDemoSeed);
  std::vector<std::string> allowedOrigins;
  std::optional<std::filesystem::path> updatesDir;
  bool testControls = true;
  std::optional<std::string> fixedCaptcha = std::string(kTestCaptcha);
  std::vector<std::string> extraArguments;  // appended as given (limits and the like)
};

// The command line for the options, with --port 0 (the service picks a port).
std::vector<std::string> commandLine(const ServiceOptions& options);

class ServiceProcess {
 public:
  // Starts the service and waits until it reports its port. The service's
  // stderr goes to `logFile`.
  static std::expected<ServiceProcess, std::string> start(const ServiceOptions& options,
                                                          const std::filesystem::path& logFile);
  ServiceProcess(ServiceProcess&& other) noexcept;
  ServiceProcess& operator=(ServiceProcess&&) = delete;
  ServiceProcess(const ServiceProcess&) = delete;
  ~ServiceProcess();

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Sends SIGTERM and waits; the exit status, or 128 + signal when it was killed.
  int stop();

 private:
  ServiceProcess(pid_t pid, int port) : pid_(pid), port_(port) {}
  pid_t pid_;
  int port_;
};

struct Finished {
  int exitStatus;
  std::string stderrText;
};

// Writing to a connection the service has closed makes the write fail
// instead of ending the process with SIGPIPE.
void ignoreBrokenConnections();

// Runs the binary with the arguments to its end (for command-line checks).
std::expected<Finished, std::string> runToEnd(const std::vector<std::string>& arguments);

}  // namespace sevaro::testing
