/*
 * Starts the service binary for a benchmark, keeping its database, optional seed file and log
 * inside the BenchService's temporary folder, and signs clients in to it on its port. A failure in
 * either step is printed and answered with nothing, and runReportingFailure turns a thrown
 * std::exception into status 1.
 */
#include "bench_service.hpp"

#include <cstdio>
#include <exception>
#include <fstream>

namespace sevaro::bench {

std::unique_ptr<BenchService> BenchService::start(const BenchSetup& setup) {
  std::unique_ptr<BenchService> service(new BenchService());
  testing::ServiceOptions options;
  options.database = service->dir_.path() / "bench.db";
  options.testControls = false;
  options.extraArguments = setup.extraArguments;
  if (setup.seed) {
    const auto seedFile = service->dir_.path() / "bench-seed.json";
    // options.seed takes a path, so the JSON is dumped to a file first; without a seed the option
    // stays unset.
    std::ofstream(seedFile) << setup.seed->dump();
    options.seed = seedFile;
  }
  auto process = testing::ServiceProcess::start(options, service->dir_.path() / "service.log");
  if (!process) {
    std::fprintf(stderr, "%s\n", process.error().c_str());
    return nullptr;
  }
  // process_ is set only on success, so port(), pid() and stop() assume a started service.
  service->process_.emplace(std::move(*process));
  return service;
}

std::optional<SignedIn> BenchService::signIn(const std::string& phone,
                                             const std::string& password) const {
  testing::ApiClient client(port());
  auto profile = client.signIn(phone, password);
  if (!profile) {
    std::fprintf(stderr, "%s\n", profile.error().c_str());
    return std::nullopt;
  }
  return SignedIn{std::move(client), std::move(*profile)};
}

int runReportingFailure(int (*body)()) {
  try {
    return body();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "benchmark failed: %s\n", error.what());
    return 1;
  }
}

}  // namespace sevaro::bench
