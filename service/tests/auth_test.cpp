/*
 * Drives the sign-in, captcha, session, profile and restaurant-switch calls end to end, over HTTP
 * through ApiClient, against the service the fixture starts. Each test either signs in anew or
 * edits a login body built around a new captcha, then asserts the reply's HTTP status and envelope
 * code. Parameterized suites cover refused logins and locked phones. Fixtures with extra
 * command-line arguments shrink or lift the sign-in limits before the service starts. Some tests
 * open the service's SQLite files directly to age sessions or to scan them for stored secrets.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "service_fixture.hpp"

namespace sevaro::testing {
namespace {

const std::string kCaptchaPath = "/api/v1/desktop/auth/captcha";
const std::string kLoginPath = "/api/v1/desktop/auth/login";
const std::string kMePath = "/api/v1/desktop/auth/me";
const std::string kLogoutPath = "/api/v1/desktop/auth/logout";
const std::string kRealNamePath = "/api/v1/desktop/auth/me/real-name";

// The buffer is as long as the encoded text, which is always longer than the decoded bytes. A
// negative return marks invalid base64 and yields an empty vector.
std::vector<unsigned char> decodeBase64(const std::string& text) {
  std::vector<unsigned char> bytes(text.size());
  const int length =
      EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  if (length < 0) return {};
  bytes.resize(static_cast<std::size_t>(length));
  return bytes;
}

// PNG stores its integers most significant byte first.
std::uint32_t bigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// Each call fetches a new captcha, so every body carries an unused captcha id, answered with
// kTestCaptcha.
json loginBody(ApiClient& api, const std::string& phone, const std::string& password) {
  const Reply captcha = api.get(kCaptchaPath);
  return {{"phone", phone},
          {"password", password},
          {"captchaId", captcha.data()["captchaId"]},
          {"captchaCode", kTestCaptcha},
          {"systemVersion", "Linux"},
          {"softwareVersion", "0.1.0"}};
}

class AuthTest : public ServiceTest {};

TEST_F(AuthTest, CaptchaIsAPngDataUrlOfTheDrawnCode) {
  ApiClient api = client();
  const Reply first = api.get(kCaptchaPath);
  const Reply second = api.get(kCaptchaPath);
  ASSERT_EQ(first.code(), 0) << first.text;
  const std::string id = first.data()["captchaId"];
  // Ids are at least 32 characters, and two captchas in a row never share one.
  EXPECT_GE(id.size(), 32u);
  EXPECT_NE(id, second.data()["captchaId"].get<std::string>());

  const std::string url = first.data()["captchaBase64"];
  const std::string prefix = "data:image/png;base64,";
  ASSERT_TRUE(url.starts_with(prefix)) << url.substr(0, 40);
  const auto png = decodeBase64(url.substr(prefix.size()));
  // A PNG starts with the 8-byte signature and the 25-byte IHDR chunk (length, type, 13 data
  // bytes, CRC), so 33 bytes cover the width and height read below.
  ASSERT_GT(png.size(), 33u);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  // IHDR's width sits at offset 16 and its height at 20, so the drawn image must be 192 by 88
  // pixels.
  EXPECT_EQ(bigEndian32(&png[16]), 192u);
  EXPECT_EQ(bigEndian32(&png[20]), 88u);
}

TEST_F(AuthTest, SignInAnswersTokenProfileAndRestaurants) {
  ApiClient api = client();
  const Reply reply = api.post(kLoginPath, loginBody(api, kTwoRestaurantsPhone, kDemoPassword));
  ASSERT_EQ(reply.status, 200);
  ASSERT_EQ(reply.code(), 0) << reply.text;
  const json& data = reply.data();
  // 32 bytes in base64 without padding take ceil(32 * 4 / 3) = 43 characters.
  EXPECT_GE(data["token"].get<std::string>().size(), 43u);  // at least 32 random bytes
  EXPECT_EQ(data["user"]["phone"], kTwoRestaurantsPhone);
  EXPECT_EQ(data["user"]["realName"], "林晓");

  const json& restaurants = data["restaurants"];
  ASSERT_EQ(restaurants.size(), 2u);
  EXPECT_EQ(restaurants[0]["name"], kRiverside);
  EXPECT_EQ(restaurants[0]["staffRoleName"], "店长");
  EXPECT_EQ(restaurants[1]["name"], kLakeside);
  EXPECT_EQ(restaurants[1]["staffRoleName"], "前台");
  // The default is the first restaurant listed.
  EXPECT_EQ(data["defaultRestaurantId"], restaurants[0]["id"]);

  // The meal periods carry every display rule: hidden, custom name, default,
  // equal orders and a missing order.
  const json& periods = restaurants[0]["mealPeriods"];
  EXPECT_EQ(byName(periods, "早餐")["is_visible"], false);
  EXPECT_EQ(byName(periods, "晚餐")["custom_name"], "晚市");
  EXPECT_EQ(byName(periods, "午餐")["is_default"], true);
  EXPECT_EQ(byName(periods, "午餐")["sort_order"], byName(periods, "下午茶")["sort_order"]);
  EXPECT_FALSE(byName(periods, "夜宵").contains("sort_order"));
  // sort_order may be missing, but each period must carry these five members.
  for (const auto& period : periods) {
    for (const char* member :
         {"meal_period_id", "name", "custom_name", "is_visible", "is_default"}) {
      EXPECT_TRUE(period.contains(member)) << member << " missing in " << period.dump();
    }
  }
}

TEST_F(AuthTest, AccountWithoutRestaurantSignsInWithAnEmptyList) {
  json data;
  signedIn(kNoRestaurantPhone, &data);
  EXPECT_TRUE(data["restaurants"].is_array());
  EXPECT_TRUE(data["restaurants"].empty());
  // An empty list leaves no default, which is sent as null.
  EXPECT_TRUE(data["defaultRestaurantId"].is_null());
}

TEST_F(AuthTest, ProfileIsTheSignInResultWithoutToken) {
  json login;
  ApiClient api = signedIn(kOneRestaurantPhone, &login);
  const Reply me = api.get(kMePath);
  ASSERT_EQ(me.code(), 0) << me.text;
  EXPECT_FALSE(me.data().contains("token"));
  EXPECT_EQ(me.data()["user"], login["user"]);
  EXPECT_EQ(me.data()["restaurants"], login["restaurants"]);
  EXPECT_EQ(me.data()["defaultRestaurantId"], login["defaultRestaurantId"]);
  EXPECT_EQ(me.data()["user"]["realName"], "");  // this account has not set a name yet
}

struct LoginRefusal {
  const char* name;
  std::function<void(json&)> edit;
  int httpStatus;
  int code;
  const char* message;  // part of the message
};

class LoginRefusalTest : public ServiceTest, public ::testing::WithParamInterface<LoginRefusal> {};

TEST_P(LoginRefusalTest, IsRefusedWithoutSession) {
  ApiClient api = client();
  json body = loginBody(api, kTwoRestaurantsPhone, kDemoPassword);
  GetParam().edit(body);
  // The malformed-JSON case turns the body into a string, and send passes that string on as raw
  // text rather than as a JSON string.
  const Reply reply = body.is_string() ? api.send("POST", kLoginPath, body.get<std::string>())
                                       : api.post(kLoginPath, body);
  EXPECT_EQ(reply.status, GetParam().httpStatus) << reply.text;
  EXPECT_EQ(reply.code(), GetParam().code) << reply.text;
  ASSERT_TRUE(reply.body.is_object()) << reply.text;
  // Only part of the message must match.
  EXPECT_NE(reply.body["message"].get<std::string>().find(GetParam().message), std::string::npos)
      << reply.text;
  // Whatever the refusal, data never holds a token.
  EXPECT_TRUE(reply.body["data"].is_null() || !reply.body["data"].contains("token"));
}

// Refusals 1001 to 1003 come back as HTTP 200 with the code in the envelope. Malformed input comes
// back as HTTP 400 with code 400, and its message names the member or the body's fault.
INSTANTIATE_TEST_SUITE_P(
    Login, LoginRefusalTest,
    ::testing::Values(
        LoginRefusal{"WrongCaptcha", [](json& b) { b["captchaCode"] = "1357"; }, 200, 1001,
                     "验证码错误"},
        LoginRefusal{"UnknownCaptcha", [](json& b) { b["captchaId"] = "feedbeef"; }, 200, 1002,
                     "验证码已失效"},
        LoginRefusal{"WrongPassword", [](json& b) { b["password"] = "demo1234567"; }, 200, 1003,
                     "手机号或密码错误"},
        LoginRefusal{"UnknownPhone", [](json& b) { b["phone"] = "13899999999"; }, 200, 1003,
                     "手机号或密码错误"},
        LoginRefusal{"PhoneMissing", [](json& b) { b.erase("phone"); }, 400, 400, "phone"},
        LoginRefusal{"PasswordNotText", [](json& b) { b["password"] = 123456; }, 400, 400,
                     "password"},
        LoginRefusal{"VersionNotText", [](json& b) { b["softwareVersion"] = 1; }, 400, 400,
                     "softwareVersion"},
        LoginRefusal{"BodyNotAnObject", [](json& b) { b = json::array({b}); }, 400, 400,
                     "JSON 对象"},
        LoginRefusal{"MalformedJson", [](json& b) { b = R"({"phone": "13800000001",)"; }, 400, 400,
                     "不是有效的 JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthTest, CaptchaIsUsedUpByAFailedSignIn) {
  ApiClient api = client();
  json body = loginBody(api, kTwoRestaurantsPhone, "wrong-password");
  EXPECT_EQ(api.post(kLoginPath, body).code(), 1003);
  body["password"] = kDemoPassword;
  // The failed attempt used the captcha up, so the same id with the right password gets 1002
  // instead of a session.
  EXPECT_EQ(api.post(kLoginPath, body).code(), 1002) << "a captcha answers once";
}

TEST_F(AuthTest, MissingUnknownOrRevokedTokenGets401) {
  ApiClient revokedClient = signedIn(kTwoRestaurantsPhone);
  const std::string revoked = revokedClient.token();
  // Signing out first turns this token into the revoked one used in the last case.
  ASSERT_EQ(revokedClient.post(kLogoutPath, json::object()).code(), 0);

  // An empty bearer value, a token under another scheme, 64 characters no session has and a
  // signed-out token must all get the same 401 envelope.
  const std::pair<const char*, httplib::Headers> cases[] = {
      {"no header", {}},
      {"scheme only", {{"Authorization", "Bearer "}}},
      {"other scheme", {{"Authorization", "Basic " + revoked}}},
      {"unknown token", {{"Authorization", "Bearer " + std::string(64, 'a')}}},
      {"revoked token", {{"Authorization", "Bearer " + revoked}}},
  };
  ApiClient api = client();
  for (const auto& [name, headers] : cases) {
    SCOPED_TRACE(name);
    const Reply reply = api.get(kMePath, headers);
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.code(), 401);
    EXPECT_EQ(reply.body["message"], "登录状态已失效，请重新登录");
  }
}

TEST_F(AuthTest, ExpiredTokenGets401) {
  ApiClient api = signedIn(kTwoRestaurantsPhone);
  ASSERT_EQ(api.get(kMePath).code(), 0);
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open((dir() / "service.db").c_str(), &database), SQLITE_OK);
  // The running service holds the same file, so the write may find it locked; the busy timeout
  // waits up to 5 seconds instead of failing at once.
  sqlite3_busy_timeout(database, 5000);
  // Moves every session's expiry back 8 days (691200 seconds), which the test expects to put this
  // session in the past.
  EXPECT_EQ(sqlite3_exec(database, "UPDATE sessions SET expires_at = expires_at - 8 * 24 * 3600",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(database);
  EXPECT_EQ(api.get(kMePath).status, 401);
}

TEST_F(AuthTest, EveryDeskCallNeedsAToken) {
  const std::pair<const char*, const char*> calls[] = {
      {"GET", "/api/v1/desktop/auth/me"},
      {"POST", "/api/v1/desktop/auth/logout"},
      {"PUT", "/api/v1/desktop/auth/me/real-name"},
      {"PUT", "/api/v1/desktop/restaurants/1/default"},
      {"POST", "/api/v1/desktop/reservations"},
      {"PUT", "/api/v1/desktop/reservations/1"},
      {"PUT", "/api/v1/desktop/reservations/1/cancel"},
      {"PUT", "/api/v1/desktop/reservations/1/check-in"},
      {"PUT", "/api/v1/desktop/reservations/1/complete"},
      {"GET", "/api/v1/desktop/reservations/daily?restaurantId=1&date=2025-03-08"},
      {"GET", "/api/v1/desktop/dining-tables/categories?restaurantId=1"},
      {"GET",
       "/api/v1/desktop/dining-tables/categories-with-tables?restaurantId=1&date=2025-03-08"},
      {"GET", "/api/v1/desktop/dining-tables/list?restaurantId=1&date=2025-03-08"},
      {"GET", "/api/v1/desktop/dining-tables/tree?restaurantId=1&date=2025-03-08"},
      {"GET", "/api/v1/desktop/dining-tables/statistics?restaurantId=1&date=2025-03-08"},
  };
  ApiClient api = client();
  for (const auto& [method, path] : calls) {
    SCOPED_TRACE(std::string(method) + " " + path);
    // The 401 comes from callHandler before any handler sees the ids, so reservation 1 and
    // restaurant 1 need not exist.
    EXPECT_EQ(api.send(method, path, "").status, 401);
  }
}

TEST_F(AuthTest, SignOutRevokesOnlyItsOwnToken) {
  ApiClient first = signedIn(kTwoRestaurantsPhone);
  ApiClient second = signedIn(kTwoRestaurantsPhone);
  // Two sign-ins of one phone hold distinct tokens, so revoking one must leave the other working.
  ASSERT_NE(first.token(), second.token());
  const Reply logout = first.send("POST", kLogoutPath, "");
  EXPECT_EQ(logout.code(), 0) << logout.text;
  EXPECT_EQ(first.get(kMePath).status, 401);
  EXPECT_EQ(second.get(kMePath).code(), 0);
}

TEST_F(AuthTest, SecretsAreNotStoredInTheClear) {
  ApiClient api = signedIn(kTwoRestaurantsPhone);
  ASSERT_EQ(api.get(kMePath).code(), 0);
  // The WAL file is read too, as recent writes may not be in the main file yet. Each file is
  // searched byte for byte for the token and the password.
  for (const char* file : {"service.db", "service.db-wal"}) {
    std::ifstream stream(dir() / file, std::ios::binary);
    std::stringstream bytes;
    bytes << stream.rdbuf();
    SCOPED_TRACE(file);
    EXPECT_EQ(bytes.str().find(api.token()), std::string::npos);
    EXPECT_EQ(bytes.str().find(kDemoPassword), std::string::npos);
  }
}

TEST_F(AuthTest, RealNameChangesAndIsTrimmed) {
  ApiClient api = signedIn(kOneRestaurantPhone);
  // Ideographic and zero-width spaces are trimmed as well as ASCII blanks.
  const Reply reply = api.put(kRealNamePath, {{"realName", "\u3000 陈默 \u200B"}});
  ASSERT_EQ(reply.code(), 0) << reply.text;
  EXPECT_EQ(reply.data()["user"]["realName"], "陈默");
  EXPECT_EQ(api.get(kMePath).data()["user"]["realName"], "陈默");
}

TEST_F(AuthTest, RealNameNeedsAVisibleCharacterAndLosesDirectionControls) {
  ApiClient api = signedIn(kOneRestaurantPhone);
  // Each of the fixture's invisible names is refused with 2001.
  for (const char* name : kInvisibleNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(api.put(kRealNamePath, {{"realName", name}}).code(), 2001);
  }
  EXPECT_EQ(api.get(kMePath).data()["user"]["realName"], "") << "nothing may change";
  // The right-to-left override U+202E is dropped and the rest is kept.
  const Reply reply = api.put(kRealNamePath, {{"realName", "\u202e陈默"}});
  ASSERT_EQ(reply.code(), 0) << reply.text;
  EXPECT_EQ(reply.data()["user"]["realName"], "陈默");
}

TEST_F(AuthTest, RealNameRefusals) {
  ApiClient api = signedIn(kOneRestaurantPhone);
  const struct {
    const char* name;
    json body;
    int httpStatus;
    int code;
  } cases[] = {
      {"empty", {{"realName", ""}}, 200, 2001},
      {"blanks", {{"realName", "   "}}, 200, 2001},
      {"ideographic space", {{"realName", "\u3000"}}, 200, 2001},
      {"zero-width space", {{"realName", "\u200B"}}, 200, 2001},
      {"NUL inside", {{"realName", std::string("陈") + '\0' + "默"}}, 200, 2001},
      {"too long", {{"realName", std::string(21, 'x')}}, 200, 2001},
      {"missing", json::object(), 400, 400},
      {"not text", {{"realName", 42}}, 400, 400},
  };
  // The NUL case is built by concatenation so that the zero byte stays inside the string. The 400
  // cases fail while the body is read, before any value rule; the others fail the rules with 2001.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply reply = api.put(kRealNamePath, c.body);
    EXPECT_EQ(reply.status, c.httpStatus) << reply.text;
    EXPECT_EQ(reply.code(), c.code) << reply.text;
  }
  EXPECT_EQ(api.get(kMePath).data()["user"]["realName"], "") << "nothing may change";
}

TEST_F(AuthTest, TwentyChineseCharactersAreAValidName) {
  ApiClient api = signedIn(kOneRestaurantPhone);
  std::string name;
  // Twenty of a three-byte character make 60 bytes but 20 characters, so the limit counts code
  // points; a 21st character is refused.
  for (int i = 0; i < 20; ++i) name += "名";
  EXPECT_EQ(api.put(kRealNamePath, {{"realName", name}}).code(), 0);
  EXPECT_EQ(api.put(kRealNamePath, {{"realName", name + "名"}}).code(), 2001);
}

// Sign-in attempt with a fresh captcha; the whole reply.
Reply attemptSignIn(ApiClient& api, const std::string& phone, const std::string& password) {
  return api.post(kLoginPath, loginBody(api, phone, password));
}

// A too-many-attempts reply is HTTP 200 with code 1004. retryAfterSeconds must lie between 1 and
// longestWaitSeconds, and the message names the cause and says to try later.
void expectTooManyAttempts(const Reply& reply, const char* what, int longestWaitSeconds) {
  EXPECT_EQ(reply.status, 200) << reply.text;
  ASSERT_EQ(reply.code(), 1004) << reply.text;
  const std::string message = reply.body["message"];
  EXPECT_NE(message.find(what), std::string::npos) << message;
  EXPECT_NE(message.find("后再试"), std::string::npos) << message;
  const int wait = reply.data()["retryAfterSeconds"];
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, longestWaitSeconds);
}

// 15 minutes, the longest wait a locked phone may be told.
constexpr int kFailureWindowSeconds = 15 * 60;

struct LockedPhone {
  const char* name;
  const char* phone;
};

class LockedPhoneTest : public ServiceTest, public ::testing::WithParamInterface<LockedPhone> {};

// With the default limits: a known and an unknown phone are locked alike,
// so that the lock does not tell which phones have accounts either.
TEST_P(LockedPhoneTest, FiveFailuresLockThePhoneEvenForTheRightPassword) {
  ApiClient api = client();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(attemptSignIn(api, GetParam().phone, "wrong-password").code(), 1003);
  }
  // The sixth attempt, with the right password, is locked out like the failures before it.
  expectTooManyAttempts(attemptSignIn(api, GetParam().phone, kDemoPassword), "登录失败次数过多",
                        kFailureWindowSeconds);
  // The same client signs in with another phone right after, so the lock is kept per phone.
  EXPECT_EQ(attemptSignIn(api, kOneRestaurantPhone, kDemoPassword).code(), 0)
      << "another phone of the same client may still sign in";
}

INSTANTIATE_TEST_SUITE_P(Phones, LockedPhoneTest,
                         ::testing::Values(LockedPhone{"Known", kTwoRestaurantsPhone},
                                           LockedPhone{"Unknown", "13899999999"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Small limits set on the command line: three failures per phone, six per
// client, twelve captchas a minute.
class SignInLimitsTest : public ServiceTest {
 protected:
  void SetUp() override {
    // Set before ServiceTest::SetUp, so the service starts with these limits.
    options().extraArguments = {"--sign-in-failures-per-phone",  "3",
                                "--sign-in-failures-per-client", "6",
                                "--captchas-per-minute",         "12"};
    ServiceTest::SetUp();
  }
};

// Behind one address (a restaurant's network) failures of others never lock
// the staff out: past its limit the address is slowed, not refused.
TEST_F(SignInLimitsTest, FailuresOverManyPhonesNeverRefuseTheRightPasswordOfAnotherPhone) {
  ApiClient api = client();
  for (int i = 0; i < 7; ++i) {
    // Seven distinct phones, 13700000000 to 13700000006, fail once each. No phone nears its limit
    // of three, but the client passes its six.
    EXPECT_EQ(attemptSignIn(api, "1370000000" + std::to_string(i), "wrong").code(), 1003);
  }
  EXPECT_EQ(attemptSignIn(api, kOneRestaurantPhone, kDemoPassword).code(), 0);
}

TEST_F(SignInLimitsTest, AttemptsAtTheSameTimeCannotPassTheLimitTogether) {
  constexpr int kAttempts = 8;
  std::vector<json> bodies;
  for (int i = 0; i < kAttempts; ++i) {
    ApiClient api = client();
    // Bodies and their captchas are made one after another first, so only the sign-ins run at the
    // same time.
    bodies.push_back(loginBody(api, kTwoRestaurantsPhone, "wrong-password"));
  }
  std::vector<int> codes(kAttempts);
  std::vector<std::thread> attempts;
  attempts.reserve(kAttempts);
  for (int i = 0; i < kAttempts; ++i) {
    attempts.emplace_back([&, i] {
      ApiClient api = client();
      codes[static_cast<std::size_t>(i)] =
          api.post(kLoginPath, bodies[static_cast<std::size_t>(i)]).code();
    });
  }
  for (auto& attempt : attempts) attempt.join();
  // With three failures allowed per phone, exactly 3 of the 8 may reach the password check (1003).
  // The other 5 must get 1004, however the attempts interleave.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 1003), 3) << "only three passwords were checked";
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 1004), kAttempts - 3);
}

TEST_F(SignInLimitsTest, RefusedCaptchasDoNotCount) {
  ApiClient api = client();
  for (int i = 0; i < 5; ++i) {
    json body = loginBody(api, kTwoRestaurantsPhone, "wrong-password");
    // Five wrong captchas exceed the phone's limit of three, yet the right password still signs in
    // below.
    body["captchaCode"] = "1357";
    EXPECT_EQ(api.post(kLoginPath, body).code(), 1001);
  }
  EXPECT_EQ(attemptSignIn(api, kTwoRestaurantsPhone, kDemoPassword).code(), 0);
}

TEST_F(SignInLimitsTest, SigningInForgetsThePhonesFailures) {
  ApiClient api = client();
  // Without the reset on success, round two's second wrong attempt would follow the phone's third
  // failure. It would then get 1004 instead of 1003, as ResetForgetsTheLimits shows.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(attemptSignIn(api, kTwoRestaurantsPhone, "wrong-password").code(), 1003);
    EXPECT_EQ(attemptSignIn(api, kTwoRestaurantsPhone, "wrong-password").code(), 1003);
    EXPECT_EQ(attemptSignIn(api, kTwoRestaurantsPhone, kDemoPassword).code(), 0);
  }
}

TEST_F(SignInLimitsTest, CaptchasAreLimitedPerClient) {
  ApiClient api = client();
  // Twelve captchas pass; the thirteenth within the minute is refused and told to wait at most 60
  // seconds.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(api.get(kCaptchaPath).code(), 0) << i;
  expectTooManyAttempts(api.get(kCaptchaPath), "获取验证码过于频繁", 60);
}

TEST_F(SignInLimitsTest, ResetForgetsTheLimits) {
  ApiClient api = client();
  // Three failures make even the right password get 1004, until /__test/reset clears the limits.
  for (int i = 0; i < 3; ++i) attemptSignIn(api, kTwoRestaurantsPhone, "wrong-password");
  ASSERT_EQ(attemptSignIn(api, kTwoRestaurantsPhone, kDemoPassword).code(), 1004);
  ASSERT_EQ(api.post("/__test/reset", json::object()).code(), 0);
  EXPECT_EQ(attemptSignIn(api, kTwoRestaurantsPhone, kDemoPassword).code(), 0);
}

// Limits out of the way, so that every attempt reaches the password check.
class SignInFloodTest : public ServiceTest {
 protected:
  void SetUp() override {
    options().extraArguments = {"--sign-in-failures-per-phone",  "100000",
                                "--sign-in-failures-per-client", "100000",
                                "--captchas-per-minute",         "100000"};
    ServiceTest::SetUp();
  }
};

// More sign-ins at once than may wait for a password check: the rest are
// answered at once as busy, and every one is answered.
TEST_F(SignInFloodTest, SignInsPastTheQueueAreAnsweredBusy) {
  // 120 clients, each with its own captcha, post at once. Each reply must be either a 503 busy
  // envelope or a checked wrong password (1003), never anything else.
  constexpr int kAttempts = 120;
  std::vector<ApiClient> clients;
  std::vector<json> bodies;
  for (int i = 0; i < kAttempts; ++i) {
    clients.push_back(client());
    bodies.push_back(loginBody(clients.back(), kTwoRestaurantsPhone, "wrong-password"));
  }
  std::vector<Reply> replies(kAttempts);
  std::vector<std::thread> attempts;
  attempts.reserve(kAttempts);
  for (std::size_t i = 0; i < kAttempts; ++i) {
    attempts.emplace_back([&, i] { replies[i] = clients[i].post(kLoginPath, bodies[i]); });
  }
  for (auto& attempt : attempts) attempt.join();
  int busy = 0;
  for (const Reply& reply : replies) {
    if (reply.status == 503) {
      ++busy;
      EXPECT_EQ(reply.code(), 503) << reply.text;
      EXPECT_EQ(reply.body.value("message", ""), "系统繁忙，请稍后再试") << reply.text;
    } else {
      EXPECT_EQ(reply.code(), 1003) << reply.text;
    }
  }
  // At least one reply must be busy; otherwise every attempt found room to wait.
  EXPECT_GT(busy, 0) << "every sign-in waited for its check";
  // Made after all threads have joined and with a new captcha, so the queue has drained and a
  // normal sign-in must work.
  EXPECT_EQ(attemptSignIn(clients[0], kTwoRestaurantsPhone, kDemoPassword).code(), 0)
      << "the queue frees again";
}

class RestaurantSwitchTest : public DeskTest {};

TEST_F(RestaurantSwitchTest, SetDefaultAnswersListAndNewDefault) {
  // lakeside, riverside and teahouse are restaurant ids from DeskTest, and riverside starts as the
  // default.
  const Reply reply = api->put(
      "/api/v1/desktop/restaurants/" + std::to_string(lakeside) + "/default", json::object());
  ASSERT_EQ(reply.code(), 0) << reply.text;
  EXPECT_EQ(reply.data()["defaultRestaurantId"], lakeside);
  EXPECT_EQ(reply.data()["list"].size(), 2u);
  EXPECT_EQ(api->get(kMePath).data()["defaultRestaurantId"], lakeside);
}

TEST_F(RestaurantSwitchTest, ForeignUnknownOrMalformedRestaurantIsRefused) {
  // A foreign restaurant and an unknown id both get 403, so the status does not tell them apart.
  // Text and a negative number fail the positive-id rule with 400.
  const struct {
    std::string id;
    int httpStatus;
  } cases[] = {{std::to_string(teahouse), 403}, {"999999", 403}, {"abc", 400}, {"-1", 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(api->send("PUT", "/api/v1/desktop/restaurants/" + c.id + "/default", "").status,
              c.httpStatus);
  }
  // None of the refused calls moved the default.
  EXPECT_EQ(api->get(kMePath).data()["defaultRestaurantId"], riverside);
}

}  // namespace
}  // namespace sevaro::testing
