// The WinHTTP client's refusals and failures, against loopback sockets.

#include "platform/windows/update/winhttp_client.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace sevaro::platform::windows::update {
namespace {

using updater::TransferFailure;

// A loopback listener on a free port that accepts connections and never
// answers; or, once closed, a port where connections are refused.
class SilentServer {
 public:
  // Binding to port 0 with a zeroed address lets the system pick a free port, which getsockname
  // then reads back into the same address.
  SilentServer() {
    WSADATA data{};
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    // Listening with a backlog of 4 lets the system complete connections that nobody reads or
    // answers.
    ready_ = started_ && socket_ != INVALID_SOCKET &&
             ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
             ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
             ::listen(socket_, 4) == 0;
    port_ = ntohs(address.sin_port);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  ~SilentServer() {
    close();
    if (started_) WSACleanup();
  }
  bool ready() const { return ready_; }
  // After close, the port has no listener, so a new connection is refused.
  void close() {
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  // The https scheme gets past the client's scheme check, so the transfer reaches the socket.
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/latest.json"; }

 private:
  bool started_ = false;
  bool ready_ = false;
  SOCKET socket_ = INVALID_SOCKET;
  unsigned short port_ = 0;
};

struct Outcome {
  std::expected<void, updater::TransferError> result;
  bool headSeen = false;
  bool bodySeen = false;
};

Outcome fetch(const std::string& url, std::stop_token stop = {}) {
  WinHttpClient client;
  Outcome outcome;
  outcome.result = client.get(
      {url, "application/json", "sevaro-test/1"},
      [&](const updater::ResponseHead&) { return outcome.headSeen = true; },
      [&](std::span<const std::byte>) { return outcome.bodySeen = true; }, std::move(stop));
  return outcome;
}

class WinHttpClientRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(WinHttpClientRefuses, AnAddressThatIsNotHttps) {
  const auto outcome = fetch(GetParam());
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().failure, TransferFailure::Network);
  // The error message names the refused address.
  EXPECT_NE(outcome.result.error().message.find(GetParam()), std::string::npos)
      << outcome.result.error().message;
  EXPECT_FALSE(outcome.headSeen);
}

INSTANTIATE_TEST_SUITE_P(Addresses, WinHttpClientRefuses,
                         ::testing::Values("http://127.0.0.1:9/latest.json",
                                           "ftp://127.0.0.1/latest.json", "not an address"));

TEST(WinHttpClient, ARefusedConnectionIsANetworkFailureWithTheWindowsError) {
  SilentServer server;
  ASSERT_TRUE(server.ready());
  const std::string url = server.url();
  // Closing before the fetch turns the picked port into one that refuses connections.
  server.close();

  const auto outcome = fetch(url);

  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().failure, TransferFailure::Network);
  // The message must carry the Windows error number the test expects.
  EXPECT_NE(outcome.result.error().message.find("Windows error 120"), std::string::npos)
      << outcome.result.error().message;
  EXPECT_FALSE(outcome.headSeen);
}

// The server accepts and stays silent, so the client waits inside WinHTTP
// (its own time-out is 60 s): the stop request must end that wait.
TEST(WinHttpClient, AStopRequestEndsAWaitingTransferAsCancelled) {
  SilentServer server;
  ASSERT_TRUE(server.ready());
  std::stop_source stop;
  auto transfer =
      std::async(std::launch::async, [&] { return fetch(server.url(), stop.get_token()); });
  // Half a second gives the transfer time to connect and begin waiting for an answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  stop.request_stop();

  // Ten seconds is far below WinHTTP's own 60 s time-out, so only the stop request can end the
  // transfer this soon.
  ASSERT_EQ(transfer.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the transfer went on after the stop request";
  const auto outcome = transfer.get();
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().failure, TransferFailure::Cancelled);
  EXPECT_FALSE(outcome.headSeen);
}

TEST(WinHttpClient, AStopRequestedBeforehandSendsNothing) {
  std::stop_source stop;
  stop.request_stop();
  // With the stop already requested, the result is Cancelled rather than the network failure a
  // closed port would give.
  const auto outcome = fetch("https://127.0.0.1:9/latest.json", stop.get_token());
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().failure, TransferFailure::Cancelled);
}

}  // namespace
}  // namespace sevaro::platform::windows::update
