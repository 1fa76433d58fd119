// The header flood: 12 connections that send 8 KB header lines as fast as
// they can for 5 s, each reconnecting when cut. Prints what they sent and the
// service's memory before, at its peak during, and after the flood.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

constexpr int kFloodConnections = 12;
constexpr seconds kFloodTime{5};

}  // namespace

static int runBench() {
  const auto service = sevaro::bench::BenchService::start();
  if (!service) return 1;
  const int port = service->port();
  // VmRSS of the service in MiB, read from /proc on each call; -1 when the status file has no such
  // line.
  const auto memory = [&] { return sevaro::bench::processMemoryMiB(service->pid(), "VmRSS"); };
  std::printf("header flood: %d connections sending 8 KB header lines for %lld s\n",
              kFloodConnections, static_cast<long long>(kFloodTime.count()));
  const double rssBefore = memory();
  // Shared by all flooder threads; it counts only header lines whose send succeeded, so the
  // request line is not included.
  std::atomic<long long> sent = 0;
  std::atomic<bool> flooding = true;
  std::vector<std::thread> flooders;
  flooders.reserve(kFloodConnections);
  for (int f = 0; f < kFloodConnections; ++f) {
    flooders.emplace_back([&] {
      // Each line is 9 + 8000 + 2 = 8011 bytes, and the header never ends, since no blank line is
      // ever sent.
      const std::string line = "X-Flood: " + std::string(8000, 'f') + "\r\n";
      while (flooding) {
        auto c = RawConnection::open(port);
        // A failed open or request line is retried at once; after that, header lines go out until
        // a send fails (the connection was cut) or the flood ends.
        if (!c || !c->send("GET /api/v1/desktop/auth/captcha HTTP/1.1\r\nHost: x\r\n")) continue;
        while (flooding && c->send(line)) sent += static_cast<long long>(line.size());
      }
    });
  }
  double rssPeak = rssBefore;
  const auto floodEnd = std::chrono::steady_clock::now() + kFloodTime;
  // Memory is sampled about every 100 ms, so the peak is the highest of roughly 50 samples over
  // the 5 s.
  while (std::chrono::steady_clock::now() < floodEnd) {
    rssPeak = std::max(rssPeak, memory());
    std::this_thread::sleep_for(milliseconds(100));
  }
  flooding = false;
  for (auto& thread : flooders) thread.join();
  // The "after" figure is read a second after every flooder has stopped and been joined.
  std::this_thread::sleep_for(seconds(1));
  std::printf("sent %.1f MB; service RSS before %.1f MiB, peak %.1f MiB, after %.1f MiB\n",
              static_cast<double>(sent) / 1e6, rssBefore, rssPeak, memory());
  return 0;
}

int main() { return sevaro::bench::runReportingFailure(runBench); }
