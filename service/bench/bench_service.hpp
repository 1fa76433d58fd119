// The start every service benchmark shares: the real binary on a free
// loopback port with a temporary database and no test controls, and clients
// signed in to it. Failures are printed on stderr, so a benchmark only has to
// give up.
#pragma once

#include <sys/types.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "api_client.hpp"
#include "service_process.hpp"

namespace sevaro::bench {

struct BenchSetup {
  std::optional<nlohmann::json> seed = std::nullopt;  // none: the demo seed
  // Appended to the command line (limits and the like).
  std::vector<std::string> extraArguments = {};
};

struct SignedIn {
  testing::ApiClient client;
  nlohmann::json profile;
};

// The service and its temporary folder; both go away with it.
class BenchService {
 public:
  // Nothing when the service did not start.
  static std::unique_ptr<BenchService> start(const BenchSetup& setup = {});

  int port() const { return process_->port(); }
  pid_t pid() const { return process_->pid(); }
  // Sends SIGTERM and waits; the exit status.
  int stop() { return process_->stop(); }

  // A client signed in with the fixed test captcha; nothing when sign-in failed.
  std::optional<SignedIn> signIn(const std::string& phone,
                                 const std::string& password = testing::kDemoPassword) const;

 private:
  BenchService() = default;

  testing::TempDir dir_;
  std::optional<testing::ServiceProcess> process_;  // ends before dir_ is removed
};

// Runs a benchmark's body; an exception (an answer that is not what it should
// be, say) ends it with a message on stderr and status 1.
int runReportingFailure(int (*body)());

}  // namespace sevaro::bench
