// The service's memory under one 200 MB chunked upload to the create call,
// once without a token and once signed in, each on a fresh service. Prints
// the resident memory before and the most seen during the upload, the
// answer, and how much of the body went out before the service answered or
// hung up.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bench_service.hpp"
#include "latency_figures.hpp"
#include "raw_connection.hpp"

namespace {

using sevaro::testing::RawConnection;

constexpr std::size_t kUploadBytes = std::size_t{200} * 1024 * 1024;
constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;
constexpr std::chrono::seconds kAnswerWait{30};
constexpr std::chrono::milliseconds kMemorySampleInterval{5};

struct Upload {
  std::size_t sentBytes = 0;
  int status = 0;
  double seconds = 0;
};

Upload uploadChunked(int port, const std::string& token) {
  Upload upload;
  auto connection = RawConnection::open(port);
  if (!connection) {
    std::fprintf(stderr, "%s\n", connection.error().c_str());
    return upload;
  }
  std::string head =
      "POST /api/v1/desktop/reservations HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n";
  if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
  head += "\r\n";
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", kChunkBytes);
  const std::string chunk = size + std::string(kChunkBytes, 'x') + "\r\n";

  const auto started = std::chrono::steady_clock::now();
  bool open = connection->send(head);
  while (open && upload.sentBytes < kUploadBytes) {
    open = connection->send(chunk);
    if (open) upload.sentBytes += kChunkBytes;
  }
  if (open) connection->send("0\r\n\r\n");
  upload.status = sevaro::testing::statusOf(connection->receiveAnswer(kAnswerWait));
  upload.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return upload;
}

bool measure(const char* label, bool signedIn) {
  const auto service = sevaro::bench::BenchService::start();
  if (!service) return false;
  // Signing in once in both runs, so that both start from the same memory.
  const auto session = service->signIn("13800000001");
  if (!session) return false;
  const pid_t pid = service->pid();
  const double before = sevaro::bench::processMemoryMiB(pid, "VmRSS");
  std::atomic<bool> done = false;
  double most = before;
  std::thread sampler([&] {
    while (!done) {
      most = std::max(most, sevaro::bench::processMemoryMiB(pid, "VmRSS"));
      std::this_thread::sleep_for(kMemorySampleInterval);
    }
  });
  const Upload upload = uploadChunked(service->port(), signedIn ? session->client.token() : "");
  done = true;
  sampler.join();
  const std::string answer = upload.status != 0 ? std::to_string(upload.status) : "reset";
  std::printf("%-14s %-12.1f %-12.1f %-10zu %-8s %.2f\n", label, before, most,
              upload.sentBytes / (std::size_t{1024} * 1024), answer.c_str(), upload.seconds);
  return true;
}

}  // namespace

int main() {
  std::printf("200 MB chunked POST /api/v1/desktop/reservations\n");
  std::printf("%-14s %-12s %-12s %-10s %-8s %s\n", "", "RSS MiB", "most MiB", "sent MiB", "answer",
              "seconds");
  const bool ok = measure("without token", false) && measure("signed in", true);
  return ok ? 0 : 1;
}
