/*
 * Builds the desk's table views as JSON text. Each view loads the categories, the tables and one
 * shown reservation per table with separate queries, then writes them with JsonWriter. tableList
 * writes a flat array. categoriesWithTables groups tables by walking the table list once alongside
 * the categories, which works only because both queries sort categories by sort_order and then id.
 * Tables are selected by restaurant and optional category only; date and meal period decide just
 * which reservation each table shows. categories returns a JSON list rather than text.
 */
#include "domain/tables.hpp"

#include <unordered_map>
#include <vector>

#include "domain/reservation_status.hpp"
#include "transport/json_writer.hpp"

namespace sevaro::tables {
namespace {

using nlohmann::json;

// One table with its category's id and name. capacity may be absent, and then writeTable leaves
// that member out.
struct TableRow {
  std::int64_t id;
  std::string name;
  std::optional<std::int64_t> capacity;
  std::int64_t categoryId;
  std::string categoryName;
};

// The reservation shown on one table, with its creator. An id of 0 marks an entry that loadHolders
// has inserted but not yet filled.
struct Holder {
  std::int64_t id = 0;
  int status = 0;
  std::int64_t partySize = 0;
  std::string customerName;
  std::string customerPhone;
  std::string reservationTime;
  std::string reservationDate;
  std::int64_t mealPeriodId = 0;
  std::string notes;
  std::optional<std::int64_t> createdById;
  std::string createdByName;
};

struct Category {
  std::int64_t id;
  std::string name;
};

// Takes no category filter, so every category of the restaurant is returned, empty ones included.
std::vector<Category> loadCategories(db::Connection& connection, std::int64_t restaurantId) {
  std::vector<Category> categories;
  auto query = connection.query(
      "SELECT id, name FROM table_categories WHERE restaurant_id = ? ORDER BY sort_order, id");
  query.bindAll(restaurantId);
  while (query.step()) categories.push_back({query.integer(0), query.text(1)});
  return categories;
}

// Tables in display order: by category (as loadCategories orders them), then by table.
std::vector<TableRow> loadTables(db::Connection& connection, const Scope& scope) {
  std::vector<TableRow> tables;
  auto query = connection.query(
      "SELECT t.id, t.name, t.capacity, c.id, c.name FROM dining_tables t "
      "JOIN table_categories c ON c.id = t.category_id "
      "WHERE t.restaurant_id = ?1 AND (?2 IS NULL OR t.category_id = ?2) "
      "ORDER BY c.sort_order, c.id, t.sort_order, t.id");
  // An empty categoryId makes ?2 IS NULL true, which keeps every category.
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
  auto query = connection.query(
      "SELECT r.table_id, r.id, r.status, r.party_size, r.customer_name, r.customer_phone, "
      "r.reservation_time, r.reservation_date, r.meal_period_id, r.notes, s.id, s.real_name "
      "FROM reservations r LEFT JOIN staff s ON s.id = r.created_by "
      "WHERE r.restaurant_id = ?1 AND r.reservation_date = ?2 "
      "AND (?3 IS NULL OR r.meal_period_id = ?3) AND (?4 IS NULL OR r.table_id IN "
      "(SELECT id FROM dining_tables WHERE category_id = ?4)) AND r.status IN (?5, ?6, ?7)");
  query.bindAll(scope.restaurantId, scope.date, scope.mealPeriodId, scope.categoryId,
                status::kBooked, status::kSeated, status::kCompleted);
  // Rows arrive in no set order, so each one is compared with the entry kept so far for its table.
  while (query.step()) {
    const std::int64_t id = query.integer(1);
    const int status = static_cast<int>(query.integer(2));
    // operator[] inserts an empty Holder the first time a table appears, and the holder.id == 0
    // test below always accepts it.
    Holder& holder = holders[query.integer(0)];
    const bool active = status::isActive(status);
    const bool holderActive = status::isActive(holder.status);
    // An active reservation beats an inactive one, and between two of the same kind the higher id
    // wins. Example for one table: completed 10 is taken first, booked 8 replaces it as active,
    // then seated 12 replaces that as the higher active id, so 12 is shown.
    const bool better =
        holder.id == 0 || (active && !holderActive) || (active == holderActive && id > holder.id);
    if (!better) continue;
    holder = {id,
              status,
              query.integer(3),
              query.text(4),
              query.text(5),
              query.text(6),
              query.text(7),
              query.integer(8),
              query.text(9),
              query.optionalInteger(10),
              query.text(11)};
  }
  return holders;
}

void writeHolder(JsonWriter& out, const Holder& holder) {
  out.beginObject();
  out.member("id", holder.id);
  out.member("status", std::int64_t{holder.status});
  out.member("partySize", holder.partySize);
  out.member("customerName", holder.customerName);
  out.member("customerPhone", holder.customerPhone);
  out.member("reservationTime", holder.reservationTime);
  out.member("reservationDate", holder.reservationDate);
  out.member("mealPeriodId", holder.mealPeriodId);
  out.member("notes", holder.notes);
  out.key("createdBy");
  if (holder.createdById) {
    out.beginObject();
    out.member("id", *holder.createdById);
    out.member("realName", holder.createdByName);
    out.endObject();
  } else {
    out.null();
  }
  out.endObject();
}

void writeTable(JsonWriter& out, const TableRow& table,
                const std::unordered_map<std::int64_t, Holder>& holders, bool markReserved) {
  out.beginObject();
  out.member("id", table.id);
  out.member("name", table.name);
  // A table without a capacity has no capacity member at all.
  if (table.capacity) out.member("capacity", *table.capacity);
  out.key("category");
  out.beginObject();
  out.member("id", table.categoryId);
  out.member("name", table.categoryName);
  out.endObject();
  const auto holder = holders.find(table.id);
  out.key("reservations");
  // A table with no booked, seated or completed reservation in the scope gets reservations: null.
  if (holder == holders.end()) {
    out.null();
  } else {
    writeHolder(out, holder->second);
  }
  if (markReserved) {
    out.key("isReserved");
    // A table shown by a completed reservation is written as not reserved.
    out.boolean(holder != holders.end() && status::isActive(holder->second.status));
  }
  out.endObject();
}

}  // namespace

json categories(db::Connection& connection, std::int64_t restaurantId) {
  json list = json::array();
  for (auto& category : loadCategories(connection, restaurantId)) {
    list.push_back({{"id", category.id}, {"name", std::move(category.name)}});
  }
  return list;
}

std::string categoriesWithTables(db::Connection& connection, const Scope& scope,
                                 const char* tablesMember, bool markReserved) {
  // Categories are loaded without the category filter, so when one category is selected the others
  // still appear with empty table arrays.
  const auto categories = loadCategories(connection, scope.restaurantId);
  const auto tables = loadTables(connection, scope);
  const auto holders = loadHolders(connection, scope);
  JsonWriter out;
  out.beginArray();
  auto next = tables.begin();  // tables come in the categories' order
  for (const auto& category : categories) {
    out.beginObject();
    out.member("id", category.id);
    out.member("name", category.name);
    out.key(tablesMember);
    out.beginArray();
    // Takes the run of tables that belong to this category. A category with no tables consumes
    // nothing and writes an empty array.
    for (; next != tables.end() && next->categoryId == category.id; ++next) {
      writeTable(out, *next, holders, markReserved);
    }
    out.endArray();
    out.endObject();
  }
  out.endArray();
  return out.take();
}

std::string tableList(db::Connection& connection, const Scope& scope) {
  const auto holders = loadHolders(connection, scope);
  JsonWriter out;
  out.beginArray();
  // The flat list keeps loadTables' category order and never carries isReserved.
  for (const auto& table : loadTables(connection, scope)) {
    writeTable(out, table, holders, /*markReserved=*/false);
  }
  out.endArray();
  return out.take();
}

}  // namespace sevaro::tables
