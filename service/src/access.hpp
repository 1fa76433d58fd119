// Access checks: a staff member may touch only the stores they work in and
// the meal periods, areas, tables and reservations of those stores. Ids that
// do not exist are refused the same way, so ids of other stores stay unknown.
#pragma once

#include <cstdint>

#include "api_error.hpp"
#include "database.hpp"

namespace sevaro::access {

enum class Kind { Category, Table, Reservation };

// Succeeds when the staff member works in the store; 403 otherwise.
Result<void> requireRestaurant(db::Connection& connection, std::int64_t staffId,
                               std::int64_t restaurantId);

// The store an area, table or reservation belongs to, after checking that
// the staff member works there; 403 otherwise.
Result<std::int64_t> restaurantOf(db::Connection& connection, std::int64_t staffId, Kind kind,
                                  std::int64_t id);

}  // namespace sevaro::access
