// Bodies of the create and update calls, read and checked. Shape problems
// (missing member, wrong type) come back as 400; broken value rules as the
// business code kCodeInvalidValue.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "transport/api_error.hpp"

namespace sevaro::reservation_input {

struct NewReservation {
  std::int64_t restaurantId = 0;
  std::vector<std::int64_t> tableIds;  // one reservation row per table
  std::string customerName;
  std::string customerPhone;
  std::string date;
  std::string time;
  std::int64_t mealPeriodId = 0;
  std::int64_t partySize = 0;
  std::string notes;
  bool sendSms = false;
};

// Only the members sent; notes "" clears the remark.
struct Changes {
  std::optional<std::string> customerName;
  std::optional<std::string> customerPhone;
  std::optional<std::string> time;
  std::optional<std::int64_t> partySize;
  std::optional<std::string> notes;
  bool sendSms = false;
};

Result<NewReservation> parseNewReservation(const nlohmann::json& body);
Result<Changes> parseChanges(const nlohmann::json& body);

}  // namespace sevaro::reservation_input
