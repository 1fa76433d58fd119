// Figures of the update service for scripts/bench/updater, printed and not
// asserted: the time to verify the signature of a package, the peak extra
// memory of the process while the service downloads and verifies it from the
// reference service, and for a download from a server that has gone quiet the
// time from cancelling it to its end, the time past the stall limit until it
// is given up, and what either leaves in the program's folder.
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
#include "platform/linux/update/executable_installer.h"
#include "service_process.hpp"
#include "updater/minisign.h"
#include "updater/update_service.h"
#include "updater_test_support.h"

namespace {

using namespace sevaro::updater;
using sevaro::updater::testing::readFile;
using sevaro::updater::testing::TestLoop;
using sevaro::updater::testing::toBase64;

// Samples per signature kind. The median of the sorted times is reported, so one slow run does not
// move it.
constexpr int kVerifyRuns = 15;

// Takes the verified package and keeps nothing.
class DiscardingInstaller : public Installer {
 public:
  // Accepts the verified bytes and returns an empty outcome, so the memory run writes nothing to
  // disk.
  std::expected<InstallOutcome, Error> install(std::span<const std::byte>) override {
    return InstallOutcome{};
  }
};

// A "VmRSS:" style line of /proc/self/status, in KiB.
long statusKib(const char* field) {
  // Returns the number after the field name, or -1 if the field is absent. std::stol skips the
  // leading spaces and stops at the kB unit.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Comma-separated file names, or "(empty)", used to report what an ended download left in a
// folder.
std::string filesIn(const std::filesystem::path& folder) {
  std::string names;
  for (const auto& name : sevaro::updater::testing::listFiles(folder)) {
    names += (names.empty() ? "" : ", ") + name;
  }
  return names.empty() ? "(empty)" : names;
}

// Verifies the same bytes kVerifyRuns times and returns the middle sorted time. A failed
// verification throws, which ends the benchmark rather than timing a rejected signature.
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
  // The key file is read raw and base64-encoded, the form that both parsePublicKeyBase64 and
  // UpdateService take.
  const std::string publicKey = toBase64(readFile(argv[4]));
  const auto key = minisign::parsePublicKeyBase64(publicKey);
  // argv[2] holds the prehashed signature and argv[3] the legacy one. Both are verified with the
  // same key so that their times compare.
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
  // The reference service serves update files from the package's own folder. Its database and log
  // go in the temporary directory.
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
    // The enclosing braces close and flush latest.json before any check reads it. It offers
    // version 9.0.0, above the configured 0.1.0, with the loopback URL and the prehashed
    // signature.
    std::ofstream manifest(packagePath.parent_path() / "latest.json");
    manifest << nlohmann::json{{"version", "9.0.0"},
                               {"url", base + packagePath.filename().string()},
                               {"signature", toBase64(readFile(argv[2]))}}
                    .dump();
  }
  // The HTTPS client accepts only the test server's certificate for this host and port.
  sevaro::platform::linux_os::update::CurlHttpsClient client(
      sevaro::platform::linux_os::update::PinnedCertificate{
          host, readFile(sevaro::testing::kServerCert)});
  DiscardingInstaller installer;
  TestLoop loop;
  UpdateService updates({{base + "latest.json"}, publicKey, "0.1.0", {"linux", "x86_64", "bin"}},
                        client, installer, loop.poster());
  std::optional<CheckResult> found;
  updates.check([&](CheckResult result) { found.emplace(std::move(result)); });
  // Three conditions: the loop got an answer in time, the check succeeded, and its value holds an
  // offer. The (**found)->rid below depends on all three.
  if (!loop.runUntil([&] { return found.has_value(); }) || !*found || !**found) {
    std::fprintf(stderr, "bench: the check found no update\n");
    return 1;
  }

  // The baseline is taken after the check, so the peak counts only what the download and
  // verification add.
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
  // Peak minus baseline, in MiB, and its ratio to the package size. For example, a 40 MiB package
  // with 60 MiB extra gives 1.50 x.
  const double extraMib = static_cast<double>(peak - before) / 1024;
  std::printf(
      "download, verification and hand-over through the update service (loopback HTTPS):\n");
  std::printf("  %.2f s, %llu progress events\n", seconds,
              static_cast<unsigned long long>(progressEvents));
  std::printf("  peak extra memory: %.1f MiB = %.2f x the package   (goal: < 2 x)\n", extraMib,
              extraMib / mib);

  // A server that takes the request and stays silent, against a program file
  // in a folder of its own that the update would replace.
  const auto programFolder = dir.path() / "installed";
  // A program file in its own folder gives ExecutableInstaller something to replace, and the
  // listing afterwards shows what each ended download left there.
  std::filesystem::create_directories(programFolder);
  sevaro::updater::testing::writeFile(programFolder / "sevaro",
                                      "\x7f"
                                      "ELF running");
  sevaro::platform::linux_os::update::ExecutableInstaller replacing(programFolder / "sevaro");
  constexpr auto kShortStall = std::chrono::milliseconds(2000);
  std::printf("a download from a server that stays silent (%s):\n", packagePath.filename().c_str());
  // First run: the user cancels one second in, under the normal kStallTimeout. Second run: nobody
  // cancels, and the 2 s limit has to end the download.
  for (const bool userCancels : {true, false}) {
    // Makes the reference service hold the next single request for the package for 10 s, longer
    // than both the 1 s before cancelling and the 2 s limit.
    sevaro::testing::ApiClient(service->port())
        .post("/__test/inject", {{"path", "/sevaro-updates/" + packagePath.filename().string()},
                                 {"delayMs", 10000},
                                 {"times", 1}});
    UpdateConfig config{{base + "latest.json"}, publicKey, "0.1.0", {"linux", "x86_64", "bin"}};
    config.stallTimeout = userCancels ? kStallTimeout : kShortStall;
    UpdateService quiet(config, client, replacing, loop.poster());
    std::optional<CheckResult> offered;
    quiet.check([&](CheckResult result) { offered.emplace(std::move(result)); });
    if (!loop.runUntil([&] { return offered.has_value(); }) || !*offered || !**offered) {
      std::fprintf(stderr, "bench: the check found no update\n");
      return 1;
    }
    const std::uint64_t rid = (**offered)->rid;
    std::optional<InstallResult> ended;
    const auto begun = std::chrono::steady_clock::now();
    quiet.downloadAndInstall(rid, nullptr,
                             [&](InstallResult result) { ended.emplace(std::move(result)); });
    double seconds = 0;
    if (userCancels) {
      // The predicate never holds, so this simply runs the loop for 1 s to get the download under
      // way before cancel.
      loop.runUntil([] { return false; }, std::chrono::seconds(1));
      const auto cancelled = std::chrono::steady_clock::now();
      quiet.cancel(rid);
      loop.runUntil([&] { return ended.has_value(); });
      seconds = secondsSince(cancelled);
    } else {
      loop.runUntil([&] { return ended.has_value(); });
      // Reports only the time past the limit. For example, 2.35 s from start to end minus the 2 s
      // limit gives 350 ms.
      seconds = secondsSince(begun) - std::chrono::duration<double>(kShortStall).count();
    }
    // An error of kind Cancelled or Stalled is the expected ending. Success, another error or no
    // answer all print "unexpected".
    const char* kind = ended && !*ended && ended->error().kind == ErrorKind::Cancelled ? "cancelled"
                       : ended && !*ended && ended->error().kind == ErrorKind::Stalled
                           ? "stalled"
                           : "unexpected";
    if (userCancels) {
      std::printf("  cancelled 1 s in: ended %.0f ms after the cancel (%s)\n", seconds * 1000,
                  kind);
    } else {
      std::printf("  stall limit %.0f s: given up %.0f ms after the limit (%s)\n",
                  std::chrono::duration<double>(kShortStall).count(), seconds * 1000, kind);
    }
    std::printf("    left in the program's folder: %s\n", filesIn(programFolder).c_str());
  }
  // The exit status also depends on the reference service stopping with 0.
  return service->stop() == 0 ? 0 : 1;
}
