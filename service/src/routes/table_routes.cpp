/*
 * Serves the dining-table queries. Each table handler gathers its scope first: tableScope reads
 * every query parameter, then restaurantDayOf checks the restaurant against the staff member, and
 * only then are the optional meal period and category checked to belong to that restaurant. The
 * resulting tables::Scope goes to the tables functions, which return already serialized text for
 * the getText routes.
 */
#include "domain/access.hpp"
#include "domain/statistics.hpp"
#include "domain/tables.hpp"
#include "routes/restaurant_day.hpp"
#include "routes/routes.hpp"
#include "transport/json_input.hpp"

namespace sevaro::routes {
namespace {

using nlohmann::json;

Result<void> requireMealPeriodOf(db::Connection& database, std::int64_t restaurantId,
                                 std::int64_t mealPeriodId) {
  // An existence test: any matching row means the meal period belongs to the restaurant, and no
  // row gives an invalidValue error on mealPeriodId.
  auto query = database.query("SELECT 1 FROM meal_periods WHERE id = ? AND restaurant_id = ?");
  query.bindAll(mealPeriodId, restaurantId);
  if (!query.step()) return std::unexpected(invalidValue("餐段不属于该门店", "mealPeriodId"));
  return {};
}

// The restaurant, date, meal period and (for the list call) category of a table query.
Result<tables::Scope> tableScope(Call& call, bool withCategory) {
  // Every parameter is read before any is checked against the database.
  auto mealPeriodId = input::optionalQueryId(call.request, "mealPeriodId");
  if (!mealPeriodId) return std::unexpected(mealPeriodId.error());
  // Starts as a successful empty optional, so without withCategory the check below passes and any
  // categoryId in the query is ignored.
  Result<std::optional<std::int64_t>> categoryId = std::optional<std::int64_t>();
  if (withCategory) categoryId = input::optionalQueryId(call.request, "categoryId");
  if (!categoryId) return std::unexpected(categoryId.error());
  auto day = restaurantDayOf(call);
  if (!day) return std::unexpected(day.error());

  if (*mealPeriodId) {
    if (auto valid = requireMealPeriodOf(*call.database, day->restaurantId, **mealPeriodId);
        !valid) {
      return std::unexpected(valid.error());
    }
  }
  // restaurantOf yields the category's owning restaurant or fails with its own error. An owner
  // other than the requested restaurant is refused as an invalid categoryId.
  if (*categoryId) {
    auto owner =
        access::restaurantOf(*call.database, call.staffId, access::Kind::Category, **categoryId);
    if (!owner) return std::unexpected(owner.error());
    if (*owner != day->restaurantId) {
      return std::unexpected(invalidValue("区域不属于该门店", "categoryId"));
    }
  }
  return tables::Scope{day->restaurantId, std::move(day->date), *mealPeriodId, *categoryId};
}

Result<json> categories(Call& call) {
  // Categories need only the restaurant, so no date is read and restaurantDayOf is not used.
  auto restaurantId = input::requiredQueryId(call.request, "restaurantId");
  if (!restaurantId) return std::unexpected(restaurantId.error());
  if (auto allowed = access::requireRestaurant(*call.database, call.staffId, *restaurantId);
      !allowed) {
    return std::unexpected(allowed.error());
  }
  return tables::categories(*call.database, *restaurantId);
}

Result<json> statisticsOfDay(Call& call) {
  auto day = restaurantDayOf(call);
  if (!day) return std::unexpected(day.error());
  return statistics::forDay(*call.database, day->restaurantId, day->date);
}

Result<std::string> snapshot(Call& call) {
  auto scope = tableScope(call, /*withCategory=*/false);
  if (!scope) return std::unexpected(scope.error());
  // snapshot and tree share one scope and differ only in the child key, "tables" or "children",
  // and in the markReserved flag.
  return tables::categoriesWithTables(*call.database, *scope, "tables",
                                      /*markReserved=*/false);
}

Result<std::string> tree(Call& call) {
  auto scope = tableScope(call, /*withCategory=*/false);
  if (!scope) return std::unexpected(scope.error());
  return tables::categoriesWithTables(*call.database, *scope, "children",
                                      /*markReserved=*/true);
}

Result<std::string> tableList(Call& call) {
  auto scope = tableScope(call, /*withCategory=*/true);
  if (!scope) return std::unexpected(scope.error());
  return tables::tableList(*call.database, *scope);
}

}  // namespace

void addTables(Router& router) {
  router.get("/api/v1/desktop/dining-tables/categories", kSignedIn, categories);
  router.getText("/api/v1/desktop/dining-tables/categories-with-tables", kSignedIn, snapshot);
  router.getText("/api/v1/desktop/dining-tables/tree", kSignedIn, tree);
  router.getText("/api/v1/desktop/dining-tables/list", kSignedIn, tableList);
  router.get("/api/v1/desktop/dining-tables/statistics", kSignedIn, statisticsOfDay);
}

}  // namespace sevaro::routes
