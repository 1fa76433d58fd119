/*
 * Checks cross-origin handling on a service started with three allowed origins. Preflight requests
 * from those origins get 204 with the origin echoed and the methods and headers listed; other
 * origins get 403 and no allow-origin header. Ordinary answers of every status, including an
 * injected 500, carry the header for an allowed origin only.
 */
#include <gtest/gtest.h>

#include "service_fixture.hpp"

namespace sevaro::testing {
namespace {

class CorsTest : public ServiceTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp runs, so the service it starts sees these origins.
    options().allowedOrigins = {kAllowedOrigin, "http://localhost:4173", kHostOrigin};
    ServiceTest::SetUp();
  }
};

TEST_F(CorsTest, PreflightAllowsTheConfiguredOriginsOnly) {
  ApiClient api = client();
  for (const char* origin : {kAllowedOrigin, "http://localhost:4173", kHostOrigin}) {
    SCOPED_TRACE(origin);
    const Reply reply =
        api.options("/api/v1/desktop/reservations",
                    {{"Origin", origin},
                     {"Access-Control-Request-Method", "POST"},
                     {"Access-Control-Request-Headers", "authorization,content-type"}});
    EXPECT_EQ(reply.status, 204);
    EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), origin);
    EXPECT_NE(reply.header("Access-Control-Allow-Methods").find("PUT"), std::string::npos);
    const std::string allowed = reply.header("Access-Control-Allow-Headers");
    EXPECT_NE(allowed.find("Authorization"), std::string::npos);
    EXPECT_NE(allowed.find("Content-Type"), std::string::npos);
  }
  // One rejected origin differs from an allowed one only in port, and another is the literal
  // string null.
  for (const char* origin : {"http://evil.example", "http://127.0.0.1:4174", "null"}) {
    SCOPED_TRACE(origin);
    const Reply reply = api.options("/api/v1/desktop/auth/me",
                                    {{"Origin", origin}, {"Access-Control-Request-Method", "GET"}});
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), "");
  }
}

TEST_F(CorsTest, EveryAnswerToAnAllowedOriginCarriesTheHeader) {
  ApiClient api = client();
  // The test hook makes the categories path answer 500, giving the table a server-error case; code
  // 0 shows the injection took.
  ASSERT_EQ(api.post("/__test/inject",
                     {{"path", "/api/v1/desktop/dining-tables/categories"}, {"status", 500}})
                .code(),
            0);
  // The login body is a lone brace, malformed JSON, to get 400.
  const struct {
    const char* method;
    const char* path;
    const char* body;
    int status;
  } answers[] = {
      {"GET", "/api/v1/desktop/auth/captcha", "", 200},
      {"POST", "/api/v1/desktop/auth/login", "{", 400},
      {"GET", "/api/v1/desktop/auth/me", "", 401},
      {"GET", "/api/v1/desktop/nothing", "", 404},
      {"GET", "/api/v1/desktop/dining-tables/categories", "", 500},
  };
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.path);
    const Reply allowed =
        api.send(answer.method, answer.path, answer.body, {{"Origin", kHostOrigin}});
    EXPECT_EQ(allowed.status, answer.status);
    EXPECT_EQ(allowed.header("Access-Control-Allow-Origin"), kHostOrigin);
    const Reply other =
        api.send(answer.method, answer.path, answer.body, {{"Origin", "http://evil.example"}});
    // A foreign origin still gets the same status: only the header is withheld.
    EXPECT_EQ(other.status, answer.status);
    EXPECT_EQ(other.header("Access-Control-Allow-Origin"), "");
  }
}

}  // namespace
}  // namespace sevaro::testing
