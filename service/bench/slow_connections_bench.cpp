// A normal request (the profile call) with 1,000 connections held open
// against the service: idle after their handshake, trickling a header a byte
// a second (and reconnecting when cut), or never starting their handshake.
// Prints p50 and p99 quiet and under those connections in one run, their
// ratio, and the service's memory.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_service.hpp"
#include "latency_figures.hpp"
#include "raw_connection.hpp"

namespace {

using sevaro::testing::RawConnection;
using std::chrono::milliseconds;
using std::chrono::seconds;

// 400 idle, 300 trickling and 300 half-open make the 1,000 connections of the label; idle and
// trickling are each split over four threads, 100 and 75 per thread.
constexpr int kIdle = 400;
constexpr int kTrickling = 300;
constexpr int kHalfOpen = 300;
constexpr int kRequests = 400;
constexpr milliseconds kRequestInterval{10};

// Times kRequests profile calls on the one client, 10 ms apart, and returns them sorted for
// percentile; a reply with a nonzero code counts as failed but its latency is kept.
std::vector<double> timeRequests(sevaro::testing::ApiClient& client, int& failures) {
  std::vector<double> latencies;
  for (int i = 0; i < kRequests; ++i) {
    const auto before = std::chrono::steady_clock::now();
    const auto reply = client.get("/api/v1/desktop/auth/me");
    latencies.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
    if (reply.code() != 0) ++failures;
    std::this_thread::sleep_for(kRequestInterval);
  }
  std::sort(latencies.begin(), latencies.end());
  return latencies;
}

}  // namespace

static int runBench() {
  const auto service = sevaro::bench::BenchService::start();
  if (!service) return 1;
  auto signedIn = service->signIn("13800000001");
  if (!signedIn) return 1;
  const int port = service->port();
  const auto memory = [&] { return sevaro::bench::processMemoryMiB(service->pid(), "VmRSS"); };

  std::printf("GET /api/v1/desktop/auth/me, %d requests %lld ms apart, one kept-alive client\n",
              kRequests, static_cast<long long>(kRequestInterval.count()));
  sevaro::bench::printLatencyHeader();
  int failures = 0;
  // The quiet run comes first, on the same signed-in client, before any slow connection exists.
  const auto quiet = timeRequests(signedIn->client, failures);
  sevaro::bench::printLatencies("quiet", quiet, failures);
  const double rssQuiet = memory();

  std::atomic<bool> stop = false;
  std::vector<std::unique_ptr<sevaro::testing::HalfOpenConnection>> halfOpen;
  halfOpen.reserve(kHalfOpen);
  // Half-open connections live as objects until halfOpen is cleared; all are created on this
  // thread before any holder starts.
  for (int i = 0; i < kHalfOpen; ++i) halfOpen.push_back(std::make_unique<sevaro::testing::HalfOpenConnection>(port));
  std::vector<std::thread> holders;
  holders.reserve(8);
  // Idle connections: a handshake, then nothing; reopened when the service cuts them.
  for (int t = 0; t < 4; ++t) {
    holders.emplace_back([&] {
      std::vector<RawConnection> idle;
      while (!stop) {
        // Tops the thread's set back up to kIdle / 4 connections, retrying failed opens at once,
        // until stop is set.
        while (static_cast<int>(idle.size()) < kIdle / 4 && !stop) {
          if (auto c = RawConnection::open(port)) idle.push_back(std::move(*c));
        }
        for (std::size_t i = 0; i < idle.size() && !stop;) {
          // Each idle connection is checked for 1 ms; one the service closed is dropped and
          // replaced on the next round, about 200 ms later.
          if (idle[i].closesWithin(milliseconds(1))) {
            idle.erase(idle.begin() + static_cast<std::ptrdiff_t>(i));
          } else {
            ++i;
          }
        }
        std::this_thread::sleep_for(milliseconds(200));
      }
    });
  }
  // Trickling connections: a header byte a second each, reconnecting when cut.
  for (int t = 0; t < 4; ++t) {
    holders.emplace_back([&] {
      const std::string header = "GET /api/v1/desktop/auth/captcha HTTP/1.1\r\nHost: x\r\n";
      std::vector<std::pair<RawConnection, std::size_t>> slow;
      while (!stop) {
        while (static_cast<int>(slow.size()) < kTrickling / 4 && !stop) {
          if (auto c = RawConnection::open(port)) slow.emplace_back(std::move(*c), 0);
        }
        for (std::size_t i = 0; i < slow.size() && !stop;) {
          auto& [connection, at] = slow[i];
          // at moves one byte per second and wraps with the modulo, so the header is never
          // finished; a failed send drops the connection so it is reopened.
          if (!connection.send(header.substr(at % header.size(), 1))) {
            slow.erase(slow.begin() + static_cast<std::ptrdiff_t>(i));
          } else {
            ++at;
            ++i;
          }
        }
        std::this_thread::sleep_for(seconds(1));
      }
    });
  }
  // Five seconds for the holders to fill their sets before the loaded run is timed.
  std::this_thread::sleep_for(seconds(5));  // the connections are in
  failures = 0;
  const auto loaded = timeRequests(signedIn->client, failures);
  // Memory is read while the connections are still held, before stop is set.
  const double rssLoaded = memory();
  stop = true;
  for (auto& thread : holders) thread.join();
  // Clearing halfOpen after the holders are joined closes the half-open connections last.
  halfOpen.clear();
  char label[64];
  std::snprintf(label, sizeof label, "with %d slow connections", kIdle + kTrickling + kHalfOpen);
  sevaro::bench::printLatencies(label, loaded, failures);
  // Both vectors are already sorted; with 400 requests, p99 is index 0.99 × 399 = 395.
  const double p99Quiet = sevaro::bench::percentile(quiet, 0.99);
  const double p99Loaded = sevaro::bench::percentile(loaded, 0.99);
  std::printf("p99 ratio loaded/quiet: %.2f (goal <= 3)\n", p99Loaded / p99Quiet);
  std::printf("service RSS: quiet %.1f MiB, with the slow connections %.1f MiB\n", rssQuiet,
              rssLoaded);

  // The ratio goal is only printed; it does not change the exit status.
  return 0;
}

int main() { return sevaro::bench::runReportingFailure(runBench); }
