// The rows one new reservation writes: its booking group and one reservation
// row per table. Shared by the create call and the seed, so both write alike.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "storage/database.hpp"

namespace sevaro::reservation_writer {

// What every row of one new reservation holds, and its tables.
struct Fields {
  std::int64_t restaurantId = 0;
  std::int64_t mealPeriodId = 0;
  std::span<const std::int64_t> tableIds;
  std::string_view date;
  std::string_view time;
  std::string_view customerName;
  std::string_view customerPhone;
  std::int64_t partySize = 0;
  std::string_view notes;
  int status = 0;
  std::int64_t createdBy = 0;
  std::string_view createdAt;
};

struct Written {
  std::int64_t groupId = 0;
  std::vector<std::int64_t> reservationIds;  // in the order of the table ids
};

Written write(db::Connection& connection, const Fields& fields);

}  // namespace sevaro::reservation_writer
