// The desk's views of a restaurant's tables: the category list, and the tables of a
// date and meal period each with the reservation that holds it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "storage/database.hpp"

namespace sevaro::tables {

struct Scope {
  std::int64_t restaurantId;
  std::string date;
  std::optional<std::int64_t> mealPeriodId;  // none: every meal period of the date
  std::optional<std::int64_t> categoryId;    // none: every category
};

// [{id, name}] in display order, empty categories included.
nlohmann::json categories(db::Connection& connection, std::int64_t restaurantId);

// JSON text of [{id, name, <tablesMember>: [DiningTable]}], one entry per
// category. With `markReserved` every table also carries isReserved (booked or seated).
std::string categoriesWithTables(db::Connection& connection, const Scope& scope,
                                 const char* tablesMember, bool markReserved);

// JSON text of [DiningTable] of the scope, categories in display order.
std::string tableList(db::Connection& connection, const Scope& scope);

}  // namespace sevaro::tables
