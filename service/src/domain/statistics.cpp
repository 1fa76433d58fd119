#include "domain/statistics.hpp"

#include "domain/reservation_status.hpp"

namespace sevaro::statistics {

nlohmann::json forDay(db::Connection& connection, std::int64_t restaurantId,
                      const std::string& date) {
  auto query = connection.query(
      "SELECT "
      // reservations of the day that were not cancelled (one per table)
      "(SELECT COUNT(*) FROM reservations WHERE restaurant_id = ?1 AND reservation_date = ?2 "
      "AND status IN (?3, ?4, ?5)), "
      // of those, the ones whose guests have arrived (seated or completed)
      "(SELECT COUNT(*) FROM reservations WHERE restaurant_id = ?1 AND reservation_date = ?2 "
      "AND status IN (?4, ?5)), "
      // tables held by a booked or seated reservation in any meal period of the day
      "(SELECT COUNT(DISTINCT table_id) FROM reservations WHERE restaurant_id = ?1 "
      "AND reservation_date = ?2 AND status IN (?3, ?4)), "
      "(SELECT COUNT(*) FROM dining_tables WHERE restaurant_id = ?1)");
  query.bindAll(restaurantId, date, status::kBooked, status::kSeated, status::kCompleted);
  query.step();
  const std::int64_t total = query.integer(3);
  return {{"reservedCount", query.integer(0)},
          {"checkedInCount", query.integer(1)},
          {"idleTableCount", total - query.integer(2)},
          {"totalTableCount", total}};
}

}  // namespace sevaro::statistics
