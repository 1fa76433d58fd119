// The rows one booking writes: a booking group and one reservation per table.
// Shared by the create call and the seed, so both store bookings alike.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "database.hpp"

namespace sevaro::booking_rows {

struct Booking {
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

Written write(db::Connection& connection, const Booking& booking);

}  // namespace sevaro::booking_rows
