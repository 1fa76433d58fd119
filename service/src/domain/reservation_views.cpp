/*
 * Reads reservations back as JSON through one shared SELECT. kSelect joins each reservation with
 * its meal period, table, table category and creating staff member, and fromRow maps the seventeen
 * columns by position. one and daily only add their own WHERE and ORDER BY clauses.
 */
#include "domain/reservation_views.hpp"

#include "domain/reservation_status.hpp"

namespace sevaro::reservation_views {
namespace {

using nlohmann::json;

// fromRow reads columns by their position in this list, so adding or moving a column means
// changing both. The trailing space lets callers append WHERE directly. The LEFT JOIN keeps
// reservations with no matching staff row.
constexpr const char* kSelect =
    "SELECT r.id, r.status, r.reservation_date, r.reservation_time, r.customer_name, "
    "r.customer_phone, r.notes, r.party_size, m.id, "
    "CASE WHEN m.custom_name <> '' THEN m.custom_name ELSE m.name END, r.booking_group_id, "
    "t.id, t.name, c.id, c.name, s.id, s.real_name "
    "FROM reservations r "
    "JOIN meal_periods m ON m.id = r.meal_period_id "
    "JOIN dining_tables t ON t.id = r.table_id "
    "JOIN table_categories c ON c.id = t.category_id "
    "LEFT JOIN staff s ON s.id = r.created_by ";

// A NULL staff id from the LEFT JOIN becomes createdBy null instead of an object. The meal period
// name is its custom name when that is not empty.
json fromRow(const db::Query& row) {
  return {
      {"id", row.integer(0)},
      {"status", row.integer(1)},
      {"reservationDate", row.text(2)},
      {"reservationTime", row.text(3)},
      {"customerName", row.text(4)},
      {"customerPhone", row.text(5)},
      {"notes", row.text(6)},
      {"partySize", row.integer(7)},
      {"mealPeriodId", row.integer(8)},
      {"mealPeriodName", row.text(9)},
      {"bookingGroupId", row.integer(10)},
      {"diningTable",
       {{"id", row.integer(11)},
        {"name", row.text(12)},
        {"category", {{"id", row.integer(13)}, {"name", row.text(14)}}}}},
      {"createdBy",
       row.isNull(15) ? json(nullptr) : json{{"id", row.integer(15)}, {"realName", row.text(16)}}},
  };
}

}  // namespace

json one(db::Connection& connection, std::int64_t reservationId) {
  auto query = connection.query(std::string(kSelect) + "WHERE r.id = ?");
  query.bindAll(reservationId);
  // An unknown id gives JSON null rather than an error.
  return query.step() ? fromRow(query) : json(nullptr);
}

json daily(db::Connection& connection, std::int64_t restaurantId, const std::string& date) {
  json list = json::array();
  auto query = connection.query(
      std::string(kSelect) +
      "WHERE r.restaurant_id = ? AND r.reservation_date = ? AND r.status IN (?, ?, ?) "
      "ORDER BY r.reservation_time, COALESCE(m.sort_order, 0), m.id, r.id");
  // Cancelled reservations are left out because only the other three status codes are bound.
  query.bindAll(restaurantId, date, status::kBooked, status::kSeated, status::kCompleted);
  while (query.step()) list.push_back(fromRow(query));
  return {{"list", std::move(list)}};
}

}  // namespace sevaro::reservation_views
