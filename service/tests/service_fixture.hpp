// A running service with the demo seed per test, plus look-ups of the demo
// data by name so that tests never depend on id numbering.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "api_client.hpp"
#include "day_key.hpp"
#include "service_process.hpp"

namespace sevaro::testing {

using nlohmann::json;

// Demo accounts.
inline constexpr const char* kTwoRestaurantsPhone = "13800000001";
inline constexpr const char* kOneRestaurantPhone = "13800000002";
inline constexpr const char* kNoRestaurantPhone = "13800000003";

// Demo restaurants: the first two belong to the two-restaurant account, the third to the
// one-restaurant account.
inline constexpr const char* kRiverside = "悦湖餐厅·滨江店";
inline constexpr const char* kLakeside = "悦湖餐厅·湖畔店";
inline constexpr const char* kTeahouse = "青禾小馆";

// Characters that show nothing, alone or in a row: direction marks and
// overrides, blanks that look like a letter's space, fillers, joiners,
// soft hyphen, invisible operators, a variation selector and a tag.
inline const char* const kInvisibleNames[] = {
    "\u200E", "\u200F", "\u202E", "\u2066", "\u061C", "\u2800", "\u3164",     "\uFFA0",
    "\u115F", "\u1160", "\u034F", "\u00AD", "\u2061", "\u2062", "\uFE0F", "\U000E0020",
    "\u200E\u2800\u3164\U000E0020"};

inline constexpr const char* kAllowedOrigin = "http://127.0.0.1:4173";
inline constexpr const char* kHostOrigin = "sevaro://app";

// The member `name` of a list of records, found by their "name".
const json& byName(const json& list, const std::string& name);

class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest();
  // Starts the service; a fixture may change options() before calling it.
  void SetUp() override;
  void TearDown() override;

  ServiceOptions& options() { return options_; }
  // Stops the service (expecting a clean exit) and starts it again on the same database.
  void restart();
  // Stops the service (expecting a clean exit) before the test ends.
  void stopService();

  int port() const { return service_->port(); }
  const std::filesystem::path& dir() const { return dir_.path(); }
  // A fresh client without a token.
  ApiClient client() const { return ApiClient(port()); }
  // A fresh client signed in as the account; its sign-in data in `loginData`.
  ApiClient signedIn(const std::string& phone, json* loginData = nullptr) const;

 private:
  void start();
  TempDir dir_;
  ServiceOptions options_;
  std::optional<ServiceProcess> service_;
};

// Signed in as the two-restaurant account, with the demo's ids at hand. Its
// members are public so that tables of test cases can use them.
class DeskTest : public ServiceTest {
 public:
  void SetUp() override;
  void TearDown() override;

  std::int64_t riverside = 0;  // the account's default restaurant
  std::int64_t lakeside = 0;
  std::int64_t teahouse = 0;  // a restaurant of another account
  std::int64_t lunch = 0;     // meal periods of the riverside restaurant
  std::int64_t dinner = 0;
  std::int64_t lakesideAllDay = 0;

  std::unique_ptr<ApiClient> api;  // signed in as the two-restaurant account

  // Id of a table found by its name in one of the restaurants above.
  std::int64_t tableId(std::int64_t restaurantId, const std::string& name);
  // The table record of the snapshot for the restaurant, date and meal period.
  json tableInSnapshot(std::int64_t restaurantId, const std::string& date,
                       std::int64_t mealPeriodId, const std::string& name);
  // A valid create body for one table of the riverside restaurant, lunch today.
  json reservationBody(const json& tableIdValue) const;
};

}  // namespace sevaro::testing
