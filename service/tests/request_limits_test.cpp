#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "raw_connection.hpp"
#include "service_fixture.hpp"

namespace sevaro::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kCreatePath = "/api/v1/desktop/reservations";
const std::string kRealNamePath = "/api/v1/desktop/auth/me/real-name";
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

// A client that asks before it sends its body is told to go on, once its token was found valid.
TEST_F(RequestLimitsTest, BodyAwaitingContinueIsAskedForAndRead) {
  RawConnection connection = connect();
  const std::string body = R"({"realName":"陈默"})";
  ASSERT_TRUE(connection.send(head("PUT", kRealNamePath, api->token(),
                                   "Content-Length: " + std::to_string(body.size()) +
                                       "\r\nExpect: 100-continue\r\n")));
  const std::string interim = connection.receiveAnswer(kAnswerWait);
  ASSERT_EQ(statusOf(interim), 100) << interim;
  ASSERT_TRUE(connection.send(body));
  const std::string answer = connection.receiveAnswer(kAnswerWait);
  EXPECT_EQ(statusOf(answer), 200) << answer;
  EXPECT_NE(answer.find("陈默"), std::string::npos) << answer;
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

// The number of HTTP answers in what a connection delivered.
std::size_t answersIn(const std::string& received) {
  std::size_t count = 0;
  for (auto at = received.find("HTTP/1.1 "); at != std::string::npos;
       at = received.find("HTTP/1.1 ", at + 1)) {
    ++count;
  }
  return count;
}

// A request hidden where the service must not look for one: it would rename
// the signed-in user, so that running it shows.
std::string hiddenRename(const std::string& token) {
  const std::string body = R"({"realName":"SMUGGLED"})";
  return "PUT " + kRealNamePath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
         token + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Smuggling {
  const char* name;
  // The bytes sent at once, in one write: a request and the hidden one.
  std::string (*bytes)(const std::string& token);
  int status;
};

class SmugglingTest : public RequestLimitsTest, public ::testing::WithParamInterface<Smuggling> {
 protected:
  std::string realName() {
    const Reply me = api->get("/api/v1/desktop/auth/me");
    return me.data()["user"].value("realName", std::string());
  }
};

// The answer comes, and nothing after the request it answers is ever taken
// for a request of its own.
TEST_P(SmugglingTest, HiddenRequestNeverRuns) {
  const Smuggling& attack = GetParam();
  RawConnection connection = connect();
  ASSERT_TRUE(connection.send(attack.bytes(api->token())));
  const std::string received =
      connection.receiveAnswer(kAnswerWait) + connection.receiveAnswer(seconds(3));
  EXPECT_EQ(statusOf(received), attack.status) << received;
  EXPECT_EQ(answersIn(received), 1U) << received;
  EXPECT_NE(realName(), "SMUGGLED");
}

INSTANTIATE_TEST_SUITE_P(
    Framing, SmugglingTest,
    ::testing::Values(
        // Answered 401 before the body is read: the body holds the hidden request.
        Smuggling{"BodyBehindA401",
                  [](const std::string& token) {
                    const std::string hidden = hiddenRename(token);
                    return "PUT " + kRealNamePath +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                           std::to_string(hidden.size()) + "\r\n\r\n" + hidden;
                  },
                  401},
        Smuggling{"BodyOfAGet",
                  [](const std::string& token) {
                    const std::string hidden = hiddenRename(token);
                    return "GET /api/v1/desktop/auth/captcha HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Content-Length: " +
                           std::to_string(hidden.size()) + "\r\n\r\n" + hidden;
                  },
                  200},
        Smuggling{"BodyBehindA413",
                  [](const std::string& token) {
                    return "POST " + kCreatePath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                           "Authorization: Bearer " + token +
                           "\r\nContent-Length: 100000\r\n\r\n" + hiddenRename(token);
                  },
                  413},
        // The first length would cover nothing, the second the hidden request.
        Smuggling{"TwoLengths",
                  [](const std::string& token) {
                    const std::string hidden = hiddenRename(token);
                    return "POST /api/v1/desktop/auth/logout HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Authorization: Bearer " +
                           token + "\r\nContent-Length: 0\r\nContent-Length: " +
                           std::to_string(hidden.size()) + "\r\n\r\n" + hidden;
                  },
                  400},
        // Read as 0 by a lenient parser, which then takes the rest for requests.
        Smuggling{"HexLength",
                  [](const std::string& token) {
                    return "POST /api/v1/desktop/auth/logout HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Authorization: Bearer " +
                           token + "\r\nContent-Length: 0x5F5E100\r\n\r\n" + hiddenRename(token);
                  },
                  400},
        Smuggling{"LengthAndChunks",
                  [](const std::string& token) {
                    return "POST /api/v1/desktop/auth/logout HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Authorization: Bearer " +
                           token +
                           "\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "0\r\n\r\n" +
                           hiddenRename(token);
                  },
                  400}),
    [](const auto& info) { return std::string(info.param.name); });

struct OversizedHeader {
  const char* name;
  std::string request;
};

class OversizedHeaderTest : public RequestLimitsTest,
                            public ::testing::WithParamInterface<OversizedHeader> {};

// Refused with 431 once past the limit, however long the client goes on.
TEST_P(OversizedHeaderTest, IsRefusedWith431) {
  RawConnection connection = connect();
  connection.send(GetParam().request);
  const std::string answer = connection.receiveAnswer(kAnswerWait);
  EXPECT_EQ(statusOf(answer), 431) << answer.substr(0, 200);
  EXPECT_TRUE(connection.closesWithin(kAnswerWait));
}

std::string manyHeaderLines(std::size_t lines, std::size_t lineBytes) {
  std::string request = "GET /api/v1/desktop/auth/captcha HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (std::size_t i = 0; i < lines; ++i) {
    request += "X-Filler-" + std::to_string(i) + ": " + std::string(lineBytes, 'a') + "\r\n";
  }
  return request + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Headers, OversizedHeaderTest,
    ::testing::Values(OversizedHeader{"LongLine", manyHeaderLines(1, std::size_t{10} * 1024)},
                      OversizedHeader{"ManyLines", manyHeaderLines(40, 1024)},
                      OversizedHeader{"LongTarget", "GET /api/v1/desktop/auth/captcha?x=" +
                                                        std::string(std::size_t{10} * 1024, 'a') +
                                                        " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EarlyAnswer {
  const char* name;
  bool withToken;
  bool chunked;  // else announced by its length
  int status;
};

class EarlyAnswerTest : public RequestLimitsTest,
                        public ::testing::WithParamInterface<EarlyAnswer> {};

// The service answers before the body is in; a client that sends its whole
// body (a million bytes) first still reads that answer instead of a reset.
TEST_P(EarlyAnswerTest, IsReadableAfterTheWholeBody) {
  constexpr std::size_t kBodyBytes = 1000000;
  const EarlyAnswer& upload = GetParam();
  const std::string block(std::size_t{50} * 1000, 'x');
  RawConnection connection = connect();
  const std::string framing =
      upload.chunked ? kChunked : "Content-Length: " + std::to_string(kBodyBytes) + "\r\n";
  bool open = connection.send(
      head("PUT", kRealNamePath, upload.withToken ? api->token() : "", framing));
  for (std::size_t sent = 0; open && sent < kBodyBytes; sent += block.size()) {
    open = connection.send(upload.chunked ? chunk(block) : block);
  }
  if (open && upload.chunked) open = connection.send("0\r\n\r\n");
  EXPECT_TRUE(open) << "the connection was reset while the body was sent";
  const std::string answer = connection.receiveAnswer(kAnswerWait);
  EXPECT_EQ(statusOf(answer), upload.status) << answer;
}

INSTANTIATE_TEST_SUITE_P(Uploads, EarlyAnswerTest,
                         ::testing::Values(EarlyAnswer{"WithoutToken", false, true, 401},
                                           EarlyAnswer{"PastTheLimit", true, false, 413},
                                           EarlyAnswer{"ChunksPastTheLimit", true, true, 413}),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST_F(RequestLimitsTest, KeptAliveIdleAndHalfOpenConnectionsCannotHoldTheService) {
  constexpr int kKeptAlive = 40;  // each sends a request now and then, never slow enough to be cut
  constexpr int kIdle = 200;
  constexpr int kHalfOpen = 200;
  std::vector<std::unique_ptr<HalfOpenConnection>> halfOpen;
  halfOpen.reserve(kHalfOpen);
  for (int i = 0; i < kHalfOpen; ++i) halfOpen.push_back(std::make_unique<HalfOpenConnection>(port()));
  std::vector<RawConnection> idle;
  idle.reserve(kIdle);
  for (int i = 0; i < kIdle; ++i) {
    if (auto connection = RawConnection::open(port())) idle.push_back(std::move(*connection));
  }
  std::atomic<bool> stop = false;
  std::vector<std::thread> keptAlive;
  keptAlive.reserve(kKeptAlive);
  for (int i = 0; i < kKeptAlive; ++i) {
    keptAlive.emplace_back([&] {
      auto connection = RawConnection::open(port());
      const std::string profileRequest = "GET /api/v1/desktop/auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                         "Authorization: Bearer " + api->token() + "\r\n\r\n";
      while (connection && !stop && connection->send(profileRequest) &&
             statusOf(connection->receiveAnswer(kAnswerWait)) == 200) {
        for (int wait = 0; wait < 20 && !stop; ++wait) std::this_thread::sleep_for(milliseconds(100));
      }
    });
  }
  std::this_thread::sleep_for(seconds(1));  // the kept-alive connections are in
  const Reply reply = api->get("/api/v1/desktop/auth/me");
  stop = true;
  EXPECT_EQ(reply.code(), 0) << "no answer while other connections were held open";
  for (auto& thread : keptAlive) thread.join();
}

}  // namespace
}  // namespace sevaro::testing
