/*
 * Builds the JSON the desk shows for a restaurant's tables. loadTables reads the tables in the
 * scope with their area, loadHolders picks at most one reservation per table for the scope's date,
 * and tableRecord merges the two. categoriesWithTables nests the records under every area of the
 * restaurant, while tableList returns them flat in the same area order.
 */
#include "table_views.hpp"

#include <unordered_map>
#include <vector>

#include "reservation_status.hpp"

namespace sevaro::table_views {
namespace {

using nlohmann::json;

struct TableRow {
  std::int64_t id;
  std::string name;
  std::optional<std::int64_t> capacity;
  std::int64_t categoryId;
  std::string categoryName;
};

// id 0 marks a holder that operator[] has just created and no row has filled yet.
struct Holder {
  std::int64_t id = 0;
  int status = 0;
  json record;
};

std::vector<TableRow> loadTables(db::Connection& connection, const Scope& scope) {
  std::vector<TableRow> tables;
  // A null ?2 drops the area filter; rows come in area display order, then table order, with ids
  // breaking ties.
  auto query = connection.query(
      "SELECT t.id, t.name, t.capacity, c.id, c.name FROM dining_tables t "
      "JOIN table_categories c ON c.id = t.category_id "
      "WHERE t.restaurant_id = ?1 AND (?2 IS NULL OR t.category_id = ?2) "
      "ORDER BY c.sort_order, c.id, t.sort_order, t.id");
  query.bindAll(scope.restaurantId, scope.categoryId);
  while (query.step()) {
    tables.push_back({query.integer(0), query.text(1), query.optionalInteger(2), query.integer(3),
                      query.text(4)});
  }
  return tables;
}

// The reservation each table shows: its newest booked or seated one, else
// its newest completed one. Cancelled reservations never show.
std::unordered_map<std::int64_t, Holder> loadHolders(db::Connection& connection,
                                                     const Scope& scope) {
  std::unordered_map<std::int64_t, Holder> holders;
  // Only statuses 1 to 3 are read, in no set order; a table may match several rows.
  auto query = connection.query(
      "SELECT r.table_id, r.id, r.status, r.party_size, r.customer_name, r.customer_phone, "
      "r.reservation_time, r.reservation_date, r.meal_period_id, r.notes, s.id, s.real_name "
      "FROM reservations r LEFT JOIN staff s ON s.id = r.created_by "
      "WHERE r.restaurant_id = ?1 AND r.reservation_date = ?2 "
      "AND (?3 IS NULL OR r.meal_period_id = ?3) AND (?4 IS NULL OR r.table_id IN "
      "(SELECT id FROM dining_tables WHERE category_id = ?4)) AND r.status IN (1, 2, 3)");
  query.bindAll(scope.restaurantId, scope.date, scope.mealPeriodId, scope.categoryId);
  while (query.step()) {
    const std::int64_t id = query.integer(1);
    const int status = static_cast<int>(query.integer(2));
    Holder& holder = holders[query.integer(0)];
    const bool active = status::isActive(status);
    const bool holderActive = status::isActive(holder.status);
    // The choice does not depend on row order: an active row beats an inactive one, and between
    // two of the same kind the higher id wins. E.g. inactive 9, then active 5, then active 7
    // leaves 7.
    const bool better = holder.id == 0 || (active && !holderActive) ||
                        (active == holderActive && id > holder.id);
    if (!better) continue;
    holder.id = id;
    holder.status = status;
    holder.record = {
        {"id", id},
        {"status", status},
        {"partySize", query.integer(3)},
        {"customerName", query.text(4)},
        {"customerPhone", query.text(5)},
        {"reservationTime", query.text(6)},
        {"reservationDate", query.text(7)},
        {"mealPeriodId", query.integer(8)},
        {"notes", query.text(9)},
        {"createdBy", query.isNull(10) ? json(nullptr)
                                       : json{{"id", query.integer(10)}, {"realName", query.text(11)}}},
    };
  }
  return holders;
}

json tableRecord(const TableRow& table, const std::unordered_map<std::int64_t, Holder>& holders,
                 bool markReserved) {
  json record = {{"id", table.id},
                 {"name", table.name},
                 {"category", {{"id", table.categoryId}, {"name", table.categoryName}}}};
  // Capacity is left out when unset, while reservations is null for a table with no holder.
  if (table.capacity) record["capacity"] = *table.capacity;
  const auto holder = holders.find(table.id);
  record["reservations"] = holder == holders.end() ? json(nullptr) : holder->second.record;
  if (markReserved) {
    // A table whose held reservation is inactive still shows it but has isReserved false.
    record["isReserved"] = holder != holders.end() && status::isActive(holder->second.status);
  }
  return record;
}

}  // namespace

json categories(db::Connection& connection, std::int64_t restaurantId) {
  json list = json::array();
  auto query = connection.query(
      "SELECT id, name FROM table_categories WHERE restaurant_id = ? ORDER BY sort_order, id");
  query.bindAll(restaurantId);
  while (query.step()) list.push_back({{"id", query.integer(0)}, {"name", query.text(1)}});
  return list;
}

json categoriesWithTables(db::Connection& connection, const Scope& scope, const char* tablesMember,
                          bool markReserved) {
  // The area list ignores scope.categoryId, so with an area filter every area still appears and
  // only the chosen one gets tables.
  json areas = categories(connection, scope.restaurantId);
  std::unordered_map<std::int64_t, json*> byId;
  for (auto& area : areas) {
    area[tablesMember] = json::array();
    // The pointers into areas stay valid because the array is not resized after this loop.
    byId[area["id"].get<std::int64_t>()] = &area[tablesMember];
  }
  const auto holders = loadHolders(connection, scope);
  for (const auto& table : loadTables(connection, scope)) {
    byId.at(table.categoryId)->push_back(tableRecord(table, holders, markReserved));
  }
  return areas;
}

json tableList(db::Connection& connection, const Scope& scope) {
  const auto holders = loadHolders(connection, scope);
  json list = json::array();
  for (const auto& table : loadTables(connection, scope)) {
    list.push_back(tableRecord(table, holders, /*markReserved=*/false));
  }
  return list;
}

}  // namespace sevaro::table_views
