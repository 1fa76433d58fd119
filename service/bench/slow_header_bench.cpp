// A normal request while 30 clients send their request header one byte
// every 4 s: prints how long the normal request took (or that it got no
// answer within 60 s), and when the service closed the slow connections.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_service.hpp"
#include "raw_connection.hpp"
#include "service_process.hpp"

namespace {

using sevaro::testing::RawConnection;

constexpr int kSlowClients = 30;
constexpr std::chrono::seconds kByteInterval{4};
constexpr std::chrono::seconds kHeadStart{2};
constexpr std::chrono::seconds kLateClientsWait{12};
constexpr int kClientTimeoutSeconds = 60;
const std::string kSlowHeader =
    "GET /api/v1/desktop/auth/captcha HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " +
    std::string(200, 'p') + "\r\n\r\n";

using Clock = std::chrono::steady_clock;

// Sends the header a byte at a time until it is done or `stop` is set; the
// seconds from the end of the handshake until the service closed the connection.
std::optional<double> sendSlowly(int port, const std::atomic<bool>& stop) {
  auto connection = RawConnection::open(port);
  if (!connection) return 0.0;  // cut off during the handshake
  const auto start = Clock::now();
  const auto now = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  for (const char byte : kSlowHeader) {
    if (stop) return std::nullopt;
    if (!connection->send(std::string(1, byte)) || connection->closesWithin(kByteInterval)) {
      return now();
    }
  }
  return std::nullopt;
}

}  // namespace

int main() {
  const auto service = sevaro::bench::BenchService::start();
  if (!service) return 1;

  std::atomic<bool> stop = false;
  std::mutex closedMutex;
  std::vector<double> closedAfter;  // seconds, one entry per slow client the service closed
  std::vector<std::thread> slowClients;
  slowClients.reserve(kSlowClients);
  for (int i = 0; i < kSlowClients; ++i) {
    slowClients.emplace_back([&] {
      if (const auto closed = sendSlowly(service->port(), stop)) {
        std::lock_guard lock(closedMutex);
        closedAfter.push_back(*closed);
      }
    });
  }
  std::this_thread::sleep_for(kHeadStart);  // the slow clients take the workers first

  httplib::SSLClient client("127.0.0.1", service->port());
  client.set_ca_cert_path(sevaro::testing::kCaCert);
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(kClientTimeoutSeconds, 0);
  client.set_read_timeout(kClientTimeoutSeconds, 0);
  const auto before = Clock::now();
  const auto reply = client.Get("/api/v1/desktop/auth/captcha");
  const double seconds = std::chrono::duration<double>(Clock::now() - before).count();
  std::printf("normal request while %d clients send a header byte every %lld s\n", kSlowClients,
              static_cast<long long>(kByteInterval.count()));
  if (reply && reply->status == 200) {
    std::printf("answered in %.2f s\n", seconds);
  } else {
    std::printf("no answer within %.1f s\n", seconds);
  }
  // Slow clients whose connection was accepted late get their turn too.
  std::this_thread::sleep_for(kLateClientsWait);
  stop = true;
  std::this_thread::sleep_for(kByteInterval + std::chrono::milliseconds(500));  // clients see it
  {
    std::lock_guard lock(closedMutex);
    std::sort(closedAfter.begin(), closedAfter.end());
    std::printf("slow clients the service closed: %zu of %d", closedAfter.size(), kSlowClients);
    if (!closedAfter.empty()) {
      std::printf(", %.1f to %.1f s after their handshake", closedAfter.front(),
                  closedAfter.back());
    }
    std::printf("\n");
  }
  // Clients still waiting for their handshake end with the service.
  service->stop();
  for (auto& thread : slowClients) thread.join();
  return reply && reply->status == 200 ? 0 : 1;
}
