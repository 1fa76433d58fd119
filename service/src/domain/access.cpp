/*
 * Authorization lookups: requireRestaurant checks that a staff member is linked to a restaurant.
 * restaurantOf first finds the restaurant that owns a category, table or reservation row, then
 * runs that same check.
 */
#include "domain/access.hpp"

namespace sevaro::access {
namespace {

// Every query selects the one restaurant_id column and takes one id parameter, so restaurantOf
// binds and reads all three kinds the same way.
const char* ownerQuery(Kind kind) {
  switch (kind) {
    case Kind::Category:
      return "SELECT restaurant_id FROM table_categories WHERE id = ?";
    case Kind::Table:
      return "SELECT restaurant_id FROM dining_tables WHERE id = ?";
    case Kind::Reservation:
      return "SELECT restaurant_id FROM reservations WHERE id = ?";
  }
  return "";
}

}  // namespace

Result<void> requireRestaurant(db::Connection& connection, std::int64_t staffId,
                               std::int64_t restaurantId) {
  auto query =
      connection.query("SELECT 1 FROM staff_restaurants WHERE staff_id = ? AND restaurant_id = ?");
  query.bindAll(staffId, restaurantId);
  // A missing link row, for any reason, gives the same forbidden error.
  if (!query.step()) return std::unexpected(forbidden());
  return {};
}

Result<std::int64_t> restaurantOf(db::Connection& connection, std::int64_t staffId, Kind kind,
                                  std::int64_t id) {
  std::int64_t restaurantId = 0;
  {
    auto query = connection.query(ownerQuery(kind));
    query.bindAll(id);
    if (!query.step()) return std::unexpected(forbidden());
    restaurantId = query.integer(0);
  }
  if (auto allowed = requireRestaurant(connection, staffId, restaurantId); !allowed) {
    return std::unexpected(allowed.error());
  }
  return restaurantId;
}

}  // namespace sevaro::access
