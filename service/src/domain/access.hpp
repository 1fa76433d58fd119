// Access checks: a staff member may touch only the restaurants they work in and
// the meal periods, categories, tables and reservations of those restaurants. Ids that
// do not exist are refused the same way, so ids of other restaurants stay unknown.
#pragma once

#include <cstdint>

#include "storage/database.hpp"
#include "transport/api_error.hpp"

namespace sevaro::access {

enum class Kind { Category, Table, Reservation };

// Succeeds when the staff member works in the restaurant; 403 otherwise.
Result<void> requireRestaurant(db::Connection& connection, std::int64_t staffId,
                               std::int64_t restaurantId);

// The restaurant a category, table or reservation belongs to, after checking that
// the staff member works there; 403 otherwise.
Result<std::int64_t> restaurantOf(db::Connection& connection, std::int64_t staffId, Kind kind,
                                  std::int64_t id);

}  // namespace sevaro::access
