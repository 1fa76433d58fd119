/*
 * Test fixtures that run the service as a separate process for each test, with a database in a
 * per-fixture temporary directory, and find the demo data's ids by name. ServiceTest sets the
 * options in its constructor, starts the process in SetUp, and in TearDown stops it and prints its
 * log if the test failed. DeskTest builds on that: after the base start it signs in both demo
 * accounts and records restaurant and meal-period ids for later helpers. DeskTest::TearDown must
 * drop its client before the base teardown stops the process.
 */
#include "service_fixture.hpp"

#include <fstream>
#include <sstream>

namespace sevaro::testing {

// Scans the list in order and returns the first record whose "name" matches, so duplicates resolve
// to the earliest one; a miss throws with the whole list dumped into the message.
const json& byName(const json& list, const std::string& name) {
  for (const auto& item : list) {
    if (item.value("name", "") == name) return item;
  }
  throw std::runtime_error("no entry named " + name + " in " + list.dump());
}

ServiceTest::ServiceTest() {
  // The database lives in dir_, which outlives restarts, so restart() reopens the same file and
  // keeps all data written so far.
  options_.database = dir_.path() / "service.db";
  options_.allowedOrigins = {kAllowedOrigin, kHostOrigin};
}

void ServiceTest::SetUp() { start(); }

void ServiceTest::start() {
  auto started = ServiceProcess::start(options_, dir_.path() / "service.log");
  // An ASSERT here only returns from start(), leaving service_ empty; callers such as
  // DeskTest::SetUp check HasFatalFailure before touching port().
  ASSERT_TRUE(started.has_value()) << started.error();
  service_.emplace(std::move(*started));
}

void ServiceTest::restart() {
  // Needs a running service, since it calls stop on service_ directly; a nonzero exit aborts the
  // restart before any new process starts.
  ASSERT_EQ(service_->stop(), 0) << "the service did not end cleanly";
  // The old process object is destroyed before start() emplaces the new one.
  service_.reset();
  start();
}

void ServiceTest::stopService() {
  // A clean exit also means that the sanitizers found nothing at shutdown.
  if (!service_) return;
  EXPECT_EQ(service_->stop(), 0) << "the service did not end cleanly";
  service_.reset();
}

void ServiceTest::TearDown() {
  stopService();
  // The service has been stopped first, so the log is read only after the process has ended.
  if (HasFailure()) {
    std::ifstream log(dir_.path() / "service.log");
    std::stringstream text;
    text << log.rdbuf();
    std::cerr << "---- service log ----\n" << text.str() << "---------------------\n";
  }
}

ApiClient ServiceTest::signedIn(const std::string& phone, json* loginData) const {
  ApiClient api = client();
  auto data = api.signIn(phone);
  // A failed sign-in throws with the error text instead of returning a client without a token.
  if (!data) throw std::runtime_error(data.error());
  if (loginData) *loginData = *data;
  return api;
}

void DeskTest::SetUp() {
  ServiceTest::SetUp();
  // Without a started service, the sign-ins below would call port() on an empty optional.
  if (HasFatalFailure()) return;
  json data;
  api = std::make_unique<ApiClient>(signedIn(kTwoRestaurantsPhone, &data));
  const json& restaurants = data["restaurants"];
  const json& riversideRestaurant = byName(restaurants, kRiverside);
  riverside = riversideRestaurant["id"].get<std::int64_t>();
  lakeside = byName(restaurants, kLakeside)["id"].get<std::int64_t>();
  // Meal periods are nested under the riverside restaurant's "mealPeriods" and carry their id as
  // "meal_period_id", not "id".
  lunch = byName(riversideRestaurant["mealPeriods"], "午餐")["meal_period_id"].get<std::int64_t>();
  dinner = byName(riversideRestaurant["mealPeriods"], "晚餐")["meal_period_id"].get<std::int64_t>();
  lakesideAllDay = byName(byName(restaurants, kLakeside)["mealPeriods"], "全天")["meal_period_id"]
                       .get<std::int64_t>();
  json other;
  // This second sign-in is only needed to read the teahouse id from the other account's login
  // data; its client is discarded.
  signedIn(kOneRestaurantPhone, &other);
  teahouse = byName(other["restaurants"], kTeahouse)["id"].get<std::int64_t>();
}

void DeskTest::TearDown() {
  api.reset();  // an idle kept-alive connection would delay the service's stop
  ServiceTest::TearDown();
}

std::int64_t DeskTest::tableId(std::int64_t restaurantId, const std::string& name) {
  // The one-restaurant account sees the teahouse; the two-restaurant account the others.
  ApiClient reader = restaurantId == teahouse ? signedIn(kOneRestaurantPhone) : ApiClient(port());
  // For the two-restaurant account, the existing token is reused instead of signing in again.
  if (restaurantId != teahouse) reader.setToken(api->token());
  const Reply reply =
      reader.get("/api/v1/desktop/dining-tables/list?restaurantId=" + std::to_string(restaurantId) +
                 "&date=" + dayKey(0));
  if (reply.code() != 0) throw std::runtime_error("table list failed: " + reply.text);
  // The table list is requested for today's date, and a name missing from it throws from byName.
  return byName(reply.data(), name)["id"].get<std::int64_t>();
}

json DeskTest::tableInSnapshot(std::int64_t restaurantId, const std::string& date,
                               std::int64_t mealPeriodId, const std::string& name) {
  const Reply reply =
      api->get("/api/v1/desktop/dining-tables/categories-with-tables?restaurantId=" +
               std::to_string(restaurantId) + "&date=" + date +
               "&mealPeriodId=" + std::to_string(mealPeriodId));
  if (reply.code() != 0) throw std::runtime_error("snapshot failed: " + reply.text);
  // The snapshot is a list of areas, each with its own "tables"; the first table with a matching
  // name in any area is returned.
  for (const auto& area : reply.data()) {
    for (const auto& table : area["tables"]) {
      if (table["name"] == name) return table;
    }
  }
  throw std::runtime_error("no table " + name);
}

json DeskTest::reservationBody(const json& tableIdValue) const {
  // tableIdValue is raw JSON, so a test can pass a wrong type or a missing table; every other
  // field is fixed to riverside, today at 12:15, lunch, party of 4, with no SMS.
  return {{"restaurantId", riverside},
          {"tableId", tableIdValue},
          {"customerName", "测试客人"},
          {"customerPhone", "13912345678"},
          {"reservationDate", dayKey(0)},
          {"reservationTime", "12:15"},
          {"mealPeriodId", lunch},
          {"partySize", 4},
          {"notes", "靠窗"},
          {"sendSms", false}};
}

}  // namespace sevaro::testing
