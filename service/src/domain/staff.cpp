/*
 * Reads and updates staff accounts with SQL on a connection the caller supplies, and builds the
 * JSON that the sign-in and profile calls return. No function here opens a transaction; each runs
 * inside whatever transaction the caller holds. profile combines user, restaurants and
 * defaultRestaurantId. restaurants calls the local mealPeriods once for each linked restaurant, so
 * one profile costs one extra query per restaurant on top of the fixed queries.
 */
#include "domain/staff.hpp"

namespace sevaro::staff {
namespace {

using nlohmann::json;

// Lists one restaurant's meal periods in id order. The integer flag columns become JSON booleans,
// and any non-zero value counts as true.
json mealPeriods(db::Connection& connection, std::int64_t restaurantId) {
  json list = json::array();
  auto query = connection.query(
      "SELECT id, name, custom_name, is_visible, sort_order, is_default FROM meal_periods "
      "WHERE restaurant_id = ? ORDER BY id");
  query.bindAll(restaurantId);
  while (query.step()) {
    json period = {{"meal_period_id", query.integer(0)},
                   {"name", query.text(1)},
                   {"custom_name", query.text(2)},
                   {"is_visible", query.integer(3) != 0},
                   {"is_default", query.integer(5) != 0}};
    // A period without an order has no sort_order member at all.
    if (!query.isNull(4)) period["sort_order"] = query.integer(4);
    list.push_back(std::move(period));
  }
  return list;
}

}  // namespace

std::optional<Credentials> findByPhone(db::Connection& connection, const std::string& phone) {
  auto query = connection.query("SELECT id, password_hash FROM staff WHERE phone = ?");
  query.bindAll(phone);
  // A phone with no row gives nullopt. If several rows match, the first row the database returns
  // is used.
  if (!query.step()) return std::nullopt;
  return Credentials{query.integer(0), query.text(1)};
}

json user(db::Connection& connection, std::int64_t staffId) {
  auto query = connection.query("SELECT phone, real_name FROM staff WHERE id = ?");
  query.bindAll(staffId);
  // An unknown id gives JSON null rather than an object, and profile passes that null through as
  // its user member.
  if (!query.step()) return nullptr;
  return {{"id", staffId}, {"phone", query.text(0)}, {"realName", query.text(1)}};
}

json restaurants(db::Connection& connection, std::int64_t staffId) {
  struct Row {
    std::int64_t id;
    std::string name;
    std::string role;
  };
  std::vector<Row> rows;
  {
    auto query = connection.query(
        "SELECT r.id, r.name, m.role_name FROM staff_restaurants m "
        "JOIN restaurants r ON r.id = m.restaurant_id WHERE m.staff_id = ? "
        "ORDER BY m.sort_order, r.id");
    query.bindAll(staffId);
    while (query.step()) rows.push_back({query.integer(0), query.text(1), query.text(2)});
  }
  json list = json::array();
  for (const auto& row : rows) {
    list.push_back({{"id", row.id},
                    {"name", row.name},
                    {"staffRoleName", row.role},
                    {"mealPeriods", mealPeriods(connection, row.id)}});
  }
  return list;
}

json defaultRestaurantId(db::Connection& connection, std::int64_t staffId) {
  // The first sort key is 0 for the chosen default and 1 for every other link, so the default wins
  // while the account is still linked to it. Example: with default 7 and links 3 (sort_order 0)
  // and 7 (sort_order 2), the result is 7; once link 7 is gone, it is 3. A null default makes
  // every key 1, so sort_order alone decides.
  auto query = connection.query(
      "SELECT m.restaurant_id FROM staff_restaurants m JOIN staff s ON s.id = m.staff_id "
      "WHERE m.staff_id = ? ORDER BY m.restaurant_id IS NOT s.default_restaurant_id, m.sort_order "
      "LIMIT 1");
  query.bindAll(staffId);
  if (!query.step()) return nullptr;
  return query.integer(0);
}

json profile(db::Connection& connection, std::int64_t staffId) {
  return {{"user", user(connection, staffId)},
          {"restaurants", restaurants(connection, staffId)},
          {"defaultRestaurantId", defaultRestaurantId(connection, staffId)}};
}

void setRealName(db::Connection& connection, std::int64_t staffId, const std::string& realName) {
  connection.query("UPDATE staff SET real_name = ? WHERE id = ?").bindAll(realName, staffId).run();
}

// Stores the id as given. defaultRestaurantId only returns restaurants the account is linked to,
// so a choice outside them falls back to the first link.
void setDefaultRestaurant(db::Connection& connection, std::int64_t staffId,
                          std::int64_t restaurantId) {
  connection.query("UPDATE staff SET default_restaurant_id = ? WHERE id = ?")
      .bindAll(restaurantId, staffId)
      .run();
}

}  // namespace sevaro::staff
