// Figures of the update service for scripts/bench/updater, printed and not
// asserted: the time to verify the signature of a package, and the peak extra
// memory of the process while the service downloads and verifies it from the
// reference service.
// Usage: sevaro-updater-bench <package> <signature> <legacy-signature> <public-key-file>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "api_client.hpp"
#include "platform/linux/update/curl_https_client.h"
#include "service_process.hpp"
#include "updater/minisign.h"
#include "updater/update_service.h"
#include "updater_test_support.h"

namespace {

using namespace sevaro::updater;
using sevaro::updater::testing::readFile;
using sevaro::updater::testing::TestLoop;
using sevaro::updater::testing::toBase64;

constexpr int kVerifyRuns = 15;

// Takes the verified package and keeps nothing.
class DiscardingInstaller : public Installer {
 public:
  std::expected<InstallOutcome, Error> install(std::span<const std::byte>) override {
    return InstallOutcome{};
  }
};

// A "VmRSS:" style line of /proc/self/status, in KiB.
long statusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

double medianVerifyMs(const minisign::PublicKey& key, const minisign::Signature& signature,
                      std::span<const std::byte> bytes) {
  std::vector<double> times;
  for (int i = 0; i < kVerifyRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!minisign::verify(key, signature, bytes)) throw std::runtime_error("does not verify");
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <package> <signature> <legacy-signature> <public-key-file>\n",
                 argv[0]);
    return 2;
  }
  const std::filesystem::path packagePath = argv[1];
  const std::string package = readFile(packagePath);
  const std::string publicKey = toBase64(readFile(argv[4]));
  const auto key = minisign::parsePublicKeyBase64(publicKey);
  const auto prehashed = minisign::parseSignatureFile(readFile(argv[2]));
  const auto legacy = minisign::parseSignatureFile(readFile(argv[3]));
  if (!key || !prehashed || !legacy) {
    std::fprintf(stderr, "bench: the key or a signature does not parse\n");
    return 1;
  }
  const auto bytes = sevaro::updater::testing::bytesOf(package);
  const double mib = static_cast<double>(package.size()) / (1024 * 1024);
  std::printf("verification of a %.1f MiB package, median of %d runs:\n", mib, kVerifyRuns);
  std::printf("  prehashed (ED): %.1f ms   (goal: < 100 ms)\n",
              medianVerifyMs(*key, *prehashed, bytes));
  std::printf("  legacy (Ed):    %.1f ms\n", medianVerifyMs(*key, *legacy, bytes));

  // Download and verification through the update service from the reference service.
  sevaro::testing::TempDir dir;
  sevaro::testing::ServiceOptions options;
  options.database = dir.path() / "service.db";
  options.updatesDir = packagePath.parent_path();
  auto service = sevaro::testing::ServiceProcess::start(options, dir.path() / "service.log");
  if (!service) {
    std::fprintf(stderr, "bench: %s\n", service.error().c_str());
    return 1;
  }
  const std::string host = "127.0.0.1:" + std::to_string(service->port());
  const std::string base = "https://" + host + "/sevaro-updates/";
  {
    std::ofstream manifest(packagePath.parent_path() / "latest.json");
    manifest << nlohmann::json{{"version", "9.0.0"},
                               {"url", base + packagePath.filename().string()},
                               {"signature", toBase64(readFile(argv[2]))}}
                    .dump();
  }
  sevaro::platform::linux_os::update::CurlHttpsClient client(
      sevaro::platform::linux_os::update::PinnedCertificate{
          host, readFile(sevaro::testing::kServerCert)});
  DiscardingInstaller installer;
  TestLoop loop;
  UpdateService updates({{base + "latest.json"}, publicKey, "0.1.0", {"linux", "x86_64", "bin"}},
                        client, installer, loop.poster());
  std::optional<CheckResult> found;
  updates.check([&](CheckResult result) { found.emplace(std::move(result)); });
  if (!loop.runUntil([&] { return found.has_value(); }) || !*found || !**found) {
    std::fprintf(stderr, "bench: the check found no update\n");
    return 1;
  }

  const long before = statusKib("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak (VmHWM) from now
  std::uint64_t progressEvents = 0;
  std::optional<InstallResult> done;
  const auto start = std::chrono::steady_clock::now();
  updates.downloadAndInstall((**found)->rid, [&](const DownloadEvent&) { ++progressEvents; },
                             [&](InstallResult result) { done.emplace(std::move(result)); });
  if (!loop.runUntil([&] { return done.has_value(); }) || !*done) {
    std::fprintf(stderr, "bench: the download failed: %s\n",
                 done && !*done ? done->error().message.c_str() : "no answer");
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long peak = statusKib("VmHWM:");
  const double extraMib = static_cast<double>(peak - before) / 1024;
  std::printf(
      "download, verification and hand-over through the update service (loopback HTTPS):\n");
  std::printf("  %.2f s, %llu progress events\n", seconds,
              static_cast<unsigned long long>(progressEvents));
  std::printf("  peak extra memory: %.1f MiB = %.2f x the package   (goal: < 2 x)\n", extraMib,
              extraMib / mib);
  return service->stop() == 0 ? 0 : 1;
}
