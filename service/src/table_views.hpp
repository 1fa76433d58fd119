// The desk's views of a store's tables: the area list, and the tables of a
// date and meal period each with the reservation that holds it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "database.hpp"

namespace sevaro::table_views {

struct Scope {
  std::int64_t restaurantId;
  std::string date;
  std::optional<std::int64_t> mealPeriodId;  // none: every meal period of the date
  std::optional<std::int64_t> categoryId;    // none: every area
};

// [{id, name}] in display order, empty areas included.
nlohmann::json categories(db::Connection& connection, std::int64_t restaurantId);

// JSON text of [{id, name, <tablesMember>: [DiningTable]}], one entry per
// area. With `markReserved` every table also carries isReserved (booked or seated).
std::string categoriesWithTables(db::Connection& connection, const Scope& scope,
                                 const char* tablesMember, bool markReserved);

// JSON text of [DiningTable] of the scope, areas in display order.
std::string tableList(db::Connection& connection, const Scope& scope);

}  // namespace sevaro::table_views
