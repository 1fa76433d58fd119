/*
 * Exercises the service's /__test endpoints against a running service. It covers injections that
 * replace or delay the answer on one path, a reset back to the seed, and the SMS outbox. Each test
 * posts an injection with the fixture's client and then observes the next requests. The last
 * fixture starts the service with test controls off and checks that those paths are absent.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "service_fixture.hpp"

namespace sevaro::testing {
namespace {

// Without sign-in this path answers 401, which shows whether an injection meant for another path
// leaked onto it.
const std::string kMePath = "/api/v1/desktop/auth/me";
// An anonymous GET on this path answers 200, so any injected status is easy to tell apart.
const std::string kCaptchaPath = "/api/v1/desktop/auth/captcha";

// A null body makes the test compare the raw text instead of the JSON.
struct InjectedAnswer {
  const char* name;
  json injection;  // without "path"
  int status;
  std::string text;  // the raw body when not JSON
  json body;         // the JSON body, null when the body is text
};

class InjectedAnswerTest : public ServiceTest,
                           public ::testing::WithParamInterface<InjectedAnswer> {};

TEST_P(InjectedAnswerTest, ReplacesTheRealAnswer) {
  ApiClient api = client();
  json injection = GetParam().injection;
  // Every row targets the captcha path, so the path is added here rather than in each row.
  injection["path"] = kCaptchaPath;
  ASSERT_EQ(api.post("/__test/inject", injection).code(), 0);
  const Reply reply = api.get(kCaptchaPath);
  EXPECT_EQ(reply.status, GetParam().status);
  // The text comparison also covers the rows whose expected body is empty.
  if (GetParam().body.is_null()) {
    EXPECT_EQ(reply.text, GetParam().text);
  } else {
    EXPECT_EQ(reply.body, GetParam().body);
  }
  EXPECT_EQ(api.get(kMePath).status, 401) << "other paths keep their real answers";
}

// The rows show the rules. A "status" answers with that status and a text or JSON body, even for
// an unusual code like 418. A "code" answers 200 with an envelope holding the code, the given msg
// or message key, and null data. With delayMs, the injected status still applies.
INSTANTIATE_TEST_SUITE_P(
    Inject, InjectedAnswerTest,
    ::testing::Values(InjectedAnswer{"StatusWithText",
                                     {{"status", 500}, {"body", "服务维护中"}},
                                     500,
                                     "服务维护中",
                                     nullptr},
                      InjectedAnswer{"StatusWithoutBody", {{"status", 500}}, 500, "", nullptr},
                      InjectedAnswer{"UnknownStatus", {{"status", 418}}, 418, "", nullptr},
                      InjectedAnswer{"StatusWithJson",
                                     {{"status", 503}, {"body", {{"msg", "忙"}}}},
                                     503,
                                     "",
                                     {{"msg", "忙"}}},
                      InjectedAnswer{"CodeWithMsg",
                                     {{"code", 1001}, {"msg", "x"}},
                                     200,
                                     "",
                                     {{"code", 1001}, {"msg", "x"}, {"data", nullptr}}},
                      InjectedAnswer{"CodeWithMessage",
                                     {{"code", 401}, {"message", "请重新登录"}},
                                     200,
                                     "",
                                     {{"code", 401}, {"message", "请重新登录"}, {"data", nullptr}}},
                      InjectedAnswer{
                          "DelayWithStatus", {{"delayMs", 10}, {"status", 504}}, 504, "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

class TestControlsTest : public ServiceTest {};

TEST_F(TestControlsTest, DelayAloneDelaysTheRealAnswer) {
  ApiClient api = client();
  ASSERT_EQ(api.post("/__test/inject", {{"path", kCaptchaPath}, {"delayMs", 400}}).code(), 0);
  const auto before = std::chrono::steady_clock::now();
  const Reply reply = api.get(kCaptchaPath);
  // At least the 400 ms delay must pass, and the real captcha answer still arrives.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(400));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_TRUE(reply.data().contains("captchaId"));
}

TEST_F(TestControlsTest, TimesLimitsHowOftenAnInjectionApplies) {
  ApiClient api = client();
  ASSERT_EQ(
      api.post("/__test/inject", {{"path", kCaptchaPath}, {"status", 500}, {"times", 2}}).code(),
      0);
  // With times 2, the first two requests get 500 and the third gets the real 200.
  EXPECT_EQ(api.get(kCaptchaPath).status, 500);
  EXPECT_EQ(api.get(kCaptchaPath).status, 500);
  EXPECT_EQ(api.get(kCaptchaPath).status, 200);
}

TEST_F(TestControlsTest, MethodNarrowsAnInjectionAndLaterOnesReplaceEarlier) {
  ApiClient api = client();
  const std::string login = "/api/v1/desktop/auth/login";
  // The method match ignores case, so "post" and "POST" target the same route. The second
  // injection replaces the first, and the POST sees 503.
  ASSERT_EQ(
      api.post("/__test/inject", {{"path", login}, {"method", "post"}, {"status", 500}}).code(), 0);
  ASSERT_EQ(
      api.post("/__test/inject", {{"path", login}, {"method", "POST"}, {"status", 503}}).code(), 0);
  EXPECT_EQ(api.post(login, json::object()).status, 503);
  // The injection applies only to POST, so a GET on the login path gets the real routing's answer,
  // here 404.
  EXPECT_EQ(api.get(login).status, 404) << "a GET is not the injected POST";
}

TEST_F(TestControlsTest, InjectionWithoutMethodLeavesPreflightsAlone) {
  ApiClient api = client();
  ASSERT_EQ(api.post("/__test/inject", {{"path", kMePath}, {"status", 500}}).code(), 0);
  // An injection with no method leaves OPTIONS alone: the CORS preflight still gets 204 while the
  // GET gets 500.
  const Reply preflight =
      api.options(kMePath, {{"Origin", kAllowedOrigin}, {"Access-Control-Request-Method", "GET"}});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(api.get(kMePath).status, 500);
}

TEST_F(TestControlsTest, DeleteClearsEveryInjection) {
  ApiClient api = client();
  ASSERT_EQ(api.post("/__test/inject", {{"path", kCaptchaPath}, {"status", 500}}).code(), 0);
  ASSERT_EQ(api.post("/__test/inject", {{"path", kMePath}, {"status", 500}}).code(), 0);
  // One DELETE removes both injections, and each path gives its real answer again.
  EXPECT_EQ(api.del("/__test/inject").code(), 0);
  EXPECT_EQ(api.get(kCaptchaPath).status, 200);
  EXPECT_EQ(api.get(kMePath).status, 401);
}

TEST_F(TestControlsTest, MalformedInjectionsAreRefused) {
  ApiClient api = client();
  // Refused, in order: no path, a path that does not start with '/', a status given as a string,
  // times of 0, and a negative delayMs.
  for (const json& body :
       {json{{"status", 500}}, json{{"path", "api"}, {"status", 500}},
        json{{"path", kMePath}, {"status", "500"}}, json{{"path", kMePath}, {"times", 0}},
        json{{"path", kMePath}, {"delayMs", -1}}}) {
    SCOPED_TRACE(body.dump());
    EXPECT_EQ(api.post("/__test/inject", body).status, 400);
  }
  // None of the refused injections was stored.
  EXPECT_EQ(api.get(kCaptchaPath).status, 200);
}

TEST_F(TestControlsTest, ResetRestoresTheSeedAndClearsEverythingElse) {
  json login;
  ApiClient api = signedIn(kTwoRestaurantsPhone, &login);
  const auto restaurant = login["restaurants"][0];
  const std::string daily = "/api/v1/desktop/reservations/daily?restaurantId=" +
                            std::to_string(restaurant["id"].get<std::int64_t>()) +
                            "&date=" + dayKey(0);
  // This count of the seeded reservations for today is compared again after the reset.
  const std::size_t seeded = api.get(daily).data()["list"].size();
  // The sixteenth table in today's list, so the seed must hold at least sixteen tables.
  const auto table =
      api.get("/api/v1/desktop/dining-tables/list?restaurantId=" +
              std::to_string(restaurant["id"].get<std::int64_t>()) + "&date=" + dayKey(0))
          .data()[15]["id"];
  // Changes made before the reset: a new reservation that sends an SMS, a changed real name, an
  // injection, and one message in the outbox.
  ASSERT_EQ(api.post("/api/v1/desktop/reservations",
                     {{"restaurantId", restaurant["id"]},
                      {"tableId", table},
                      {"customerName", "重置前"},
                      {"customerPhone", "13912345678"},
                      {"reservationDate", dayKey(0)},
                      {"reservationTime", "12:00"},
                      {"mealPeriodId", byName(restaurant["mealPeriods"], "午餐")["meal_period_id"]},
                      {"partySize", 2},
                      {"sendSms", true}})
                .code(),
            0);
  ASSERT_EQ(api.put("/api/v1/desktop/auth/me/real-name", {{"realName", "改过的名字"}}).code(), 0);
  ASSERT_EQ(api.post("/__test/inject", {{"path", kCaptchaPath}, {"status", 500}}).code(), 0);
  // The outbox holds exactly the one SMS from the new reservation.
  ASSERT_EQ(client().get("/__test/sms").body["list"].size(), 1u);

  const Reply reset = client().post("/__test/reset", json::object());
  ASSERT_EQ(reset.code(), 0) << reset.text;

  EXPECT_EQ(api.get(kMePath).status, 401) << "sessions belong to the data that was reset";
  EXPECT_EQ(client().get(kCaptchaPath).status, 200) << "injections are cleared";
  EXPECT_TRUE(client().get("/__test/sms").body["list"].empty());
  // Signing in again shows that the seeded name and ids are back and the added reservation is
  // gone.
  ApiClient again = signedIn(kTwoRestaurantsPhone, &login);
  EXPECT_EQ(login["user"]["realName"], "林晓");
  EXPECT_EQ(login["restaurants"][0]["id"], restaurant["id"]) << "ids are the seed's again";
  EXPECT_EQ(again.get(daily).data()["list"].size(), seeded);
}

TEST_F(TestControlsTest, SmsOutboxListsOldestFirst) {
  json login;
  ApiClient api = signedIn(kOneRestaurantPhone, &login);
  const auto restaurant = login["restaurants"][0];
  const auto tables =
      api.get("/api/v1/desktop/dining-tables/list?restaurantId=" +
              std::to_string(restaurant["id"].get<std::int64_t>()) + "&date=" + dayKey(3))
          .data();
  // Two reservations on different tables, each with an SMS; the outbox must list them in the order
  // they were made.
  const char* phones[] = {"13911111111", "13922222222"};
  for (std::size_t i = 0; i < std::size(phones); ++i) {
    const char* phone = phones[i];
    ASSERT_EQ(api.post("/api/v1/desktop/reservations",
                       {{"restaurantId", restaurant["id"]},
                        {"tableId", tables[i]["id"]},
                        {"customerName", "客人"},
                        {"customerPhone", phone},
                        {"reservationDate", dayKey(3)},
                        {"reservationTime", "18:00"},
                        {"mealPeriodId", restaurant["mealPeriods"][0]["meal_period_id"]},
                        {"partySize", 2},
                        {"sendSms", true}})
                  .code(),
              0);
  }
  const json list = client().get("/__test/sms").body["list"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["phone"], "13911111111");
  EXPECT_EQ(list[1]["phone"], "13922222222");
}

class WithoutTestControlsTest : public ServiceTest {
 protected:
  // The option is changed before ServiceTest::SetUp is called, so it is already set when the base
  // setup runs.
  void SetUp() override {
    options().testControls = false;
    ServiceTest::SetUp();
  }
};

TEST_F(WithoutTestControlsTest, TestPathsDoNotExist) {
  ApiClient api = client();
  EXPECT_EQ(api.post("/__test/reset", json::object()).status, 404);
  EXPECT_EQ(api.post("/__test/inject", {{"path", kCaptchaPath}, {"status", 500}}).status, 404);
  EXPECT_EQ(api.get("/__test/sms").status, 404);
  // Ordinary paths still answer as usual.
  EXPECT_EQ(api.get(kCaptchaPath).status, 200);
}

}  // namespace
}  // namespace sevaro::testing
