#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "raw_connection.hpp"
#include "service_fixture.hpp"

namespace sevaro::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kCreatePath = "/api/v1/desktop/reservations";
// Long enough for any answer of the service, even under the sanitizers.
constexpr seconds kAnswerWait{30};
// Well past the service's limit for one request to arrive.
constexpr seconds kSlowClientPatience{30};

std::string chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

std::string head(const std::string& method, const std::string& path, const std::string& token,
                 const std::string& framing) {
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!token.empty()) text += "Authorization: Bearer " + token + "\r\n";
  return text + "Content-Type: application/json\r\n" + framing + "\r\n";
}

const std::string kChunked = "Transfer-Encoding: chunked\r\n";
const std::string kCaptchaRequest =
    "GET /api/v1/desktop/auth/captcha HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class RequestLimitsTest : public DeskTest {
 protected:
  RawConnection connect() {
    auto connection = RawConnection::open(port());
    if (!connection) throw std::runtime_error(connection.error());
    return std::move(*connection);
  }
};

struct RefusedUpload {
  const char* name;
  bool withToken;
  std::string framing;  // headers that announce the body
  std::string body;     // what is sent of it before the answer is awaited
  int status;
};

class RefusedUploadTest : public RequestLimitsTest,
                          public ::testing::WithParamInterface<RefusedUpload> {};

// Each upload is refused without its body being read to the end, and the
// connection then takes no further request: the unread rest of the body can
// never be taken for one.
TEST_P(RefusedUploadTest, IsAnsweredAndEndsTheConnection) {
  const RefusedUpload& upload = GetParam();
  RawConnection connection = connect();
  ASSERT_TRUE(connection.send(
      head("POST", kCreatePath, upload.withToken ? api->token() : "", upload.framing) +
      upload.body));
  const std::string answer = connection.receiveAnswer(kAnswerWait);
  EXPECT_EQ(statusOf(answer), upload.status) << answer;
  connection.send(kCaptchaRequest);
  const std::string next = connection.receiveAnswer(kAnswerWait);
  EXPECT_EQ(statusOf(next), 0) << "the connection answered another request: " << next;
}

INSTANTIATE_TEST_SUITE_P(
    Uploads, RefusedUploadTest,
    ::testing::Values(
        // More chunks than the limit allows: refused once the limit is passed.
        RefusedUpload{"ChunksPastTheLimit", true, kChunked,
                      chunk(std::string(std::size_t{40} * 1024, 'x')) +
                          chunk(std::string(std::size_t{40} * 1024, 'x')), 413},
        // A body announced by chunks or by length is not read without a valid token.
        RefusedUpload{"ChunksWithoutToken", false, kChunked, "", 401},
        RefusedUpload{"LengthWithoutToken", false, "Content-Length: 1000\r\n", "", 401},
        // A length past the limit is refused before any of the body is read.
        RefusedUpload{"LengthPastTheLimit", true, "Content-Length: 200000000\r\n", "", 413}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestLimitsTest, ChunkedBodyWithinTheLimitIsRead) {
  RawConnection connection = connect();
  const std::string body = reservationBody(tableId(riverside, "A08")).dump();
  ASSERT_TRUE(connection.send(head("POST", kCreatePath, api->token(), kChunked) +
                              chunk(body.substr(0, 10)) + chunk(body.substr(10)) + "0\r\n\r\n"));
  const std::string answer = connection.receiveAnswer(kAnswerWait);
  EXPECT_EQ(statusOf(answer), 200) << answer;
  EXPECT_NE(answer.find(R"("code":0)"), std::string::npos) << answer;
}

TEST_F(RequestLimitsTest, BodyOnACallWithoutOneIsNotTaken) {
  constexpr std::size_t kBodyBytes = std::size_t{100} * 1024 * 1024;
  const std::string block(std::size_t{1024} * 1024, 'x');
  RawConnection connection = connect();
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", kBodyBytes);
  bool open = connection.send("GET /api/v1/desktop/auth/captcha HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                              kChunked + "\r\n" + size);
  std::size_t sent = 0;
  for (; open && sent < kBodyBytes; sent += block.size()) open = connection.send(block);
  EXPECT_LT(sent, kBodyBytes) << "the service took the whole body";
}

struct SlowRequest {
  const char* name;
  std::string atOnce;  // sent first, in one piece
  std::string slowly;  // then one byte a second
};

class SlowRequestTest : public RequestLimitsTest,
                        public ::testing::WithParamInterface<SlowRequest> {};

TEST_P(SlowRequestTest, IsCutOffBeforeItArrives) {
  RawConnection connection = connect();
  const std::string& slowly = GetParam().slowly;
  ASSERT_GT(slowly.size(), static_cast<std::size_t>(kSlowClientPatience.count()));
  bool closed = !connection.send(GetParam().atOnce);
  for (std::size_t at = 0; at < slowly.size() && !closed; ++at) {
    closed = !connection.send(slowly.substr(at, 1)) || connection.closesWithin(seconds(1));
  }
  EXPECT_TRUE(closed) << "the service waited for the whole request";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SlowRequestTest,
    ::testing::Values(SlowRequest{"Header", "",
                                  "GET /api/v1/desktop/auth/captcha HTTP/1.1\r\n"
                                  "Host: 127.0.0.1\r\nAccept: application/json\r\n\r\n"},
                      SlowRequest{"Body",
                                  "POST /api/v1/desktop/auth/login HTTP/1.1\r\n"
                                  "Host: 127.0.0.1\r\nContent-Length: 40\r\n\r\n",
                                  std::string(40, ' ')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestLimitsTest, SlowClientsCannotHoldEveryWorker) {
  constexpr int kSlowClients = 30;  // more than the service has workers
  std::atomic<bool> stop = false;
  std::vector<std::thread> slowClients;
  slowClients.reserve(kSlowClients);
  for (int i = 0; i < kSlowClients; ++i) {
    slowClients.emplace_back([&] {
      auto connection = RawConnection::open(port());
      if (!connection) return;
      for (const char byte : kCaptchaRequest) {
        if (stop || !connection->send(std::string(1, byte)) ||
            connection->closesWithin(seconds(1))) {
          return;
        }
      }
    });
  }
  std::this_thread::sleep_for(seconds(1));  // the slow clients take the workers first
  ApiClient other = client();
  const Reply reply = other.get("/api/v1/desktop/auth/captcha");
  stop = true;
  EXPECT_EQ(reply.code(), 0) << "no answer while slow clients held the workers";
  api.reset();
  stopService();  // clients still waiting for their handshake end with the service
  for (auto& thread : slowClients) thread.join();
}

}  // namespace
}  // namespace sevaro::testing
