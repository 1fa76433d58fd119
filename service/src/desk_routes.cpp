/*
 * Registers the signed-in desk routes: the default store, the reservation calls and the table
 * views. Each handler reads its path, query or body first. It then checks the store through
 * access, so a staff member reaches only the stores they work in. After that it hands off to the
 * reservations, reservation_records, statistics or table_views modules. Routes added with get, put
 * or post return those modules' JSON, while getText routes return text those modules have already
 * built.
 */
#include "access.hpp"
#include "json_input.hpp"
#include "reservation_input.hpp"
#include "reservation_records.hpp"
#include "reservations.hpp"
#include "routes.hpp"
#include "staff.hpp"
#include "statistics.hpp"
#include "table_views.hpp"

namespace sevaro::routes {
namespace {

using nlohmann::json;

// The store and date of a query, filled only after the staff member's access to the store is
// confirmed.
struct StoreDay {
  std::int64_t restaurantId;
  std::string date;
};

// restaurantId and date of a query, with the store checked against the staff member.
Result<StoreDay> storeDay(Call& call) {
  // Both query parameters are parsed before the access check, so a malformed id or date is
  // reported ahead of a refusal.
  auto restaurantId = input::requiredQueryId(call.request, "restaurantId");
  if (!restaurantId) return std::unexpected(restaurantId.error());
  auto date = input::requiredQueryDate(call.request, "date");
  if (!date) return std::unexpected(date.error());
  if (auto allowed = access::requireRestaurant(*call.database, call.staffId, *restaurantId);
      !allowed) {
    return std::unexpected(allowed.error());
  }
  return StoreDay{*restaurantId, std::move(*date)};
}

Result<void> requireMealPeriodOf(db::Connection& database, std::int64_t restaurantId,
                                 std::int64_t mealPeriodId) {
  // One query covers both a missing meal period and one of another store, so both give the same
  // invalid-value error.
  auto query = database.query("SELECT 1 FROM meal_periods WHERE id = ? AND restaurant_id = ?");
  query.bindAll(mealPeriodId, restaurantId);
  if (!query.step()) return std::unexpected(invalidValue("餐段不属于该门店", "mealPeriodId"));
  return {};
}

// The store, date, meal period and (for the list call) area of a table query.
Result<table_views::Scope> tableScope(Call& call, bool withCategory) {
  // Every parameter is read before any is checked against the database.
  auto mealPeriodId = input::optionalQueryId(call.request, "mealPeriodId");
  if (!mealPeriodId) return std::unexpected(mealPeriodId.error());
  // Starts as an empty optional, so when withCategory is false the check below passes and no area
  // filter is set.
  Result<std::optional<std::int64_t>> categoryId = std::optional<std::int64_t>();
  if (withCategory) categoryId = input::optionalQueryId(call.request, "categoryId");
  if (!categoryId) return std::unexpected(categoryId.error());
  auto day = storeDay(call);
  if (!day) return std::unexpected(day.error());

  if (*mealPeriodId) {
    if (auto valid = requireMealPeriodOf(*call.database, day->restaurantId, **mealPeriodId);
        !valid) {
      return std::unexpected(valid.error());
    }
  }
  // restaurantOf refuses an area in a store the staff member does not work in. An area in another
  // of their stores passes that check and is caught by the comparison: with access to stores 1 and
  // 2, a query for store 1 with an area of store 2 gets 2 back, and 2 != 1 gives the invalid-value
  // error.
  if (*categoryId) {
    auto owner =
        access::restaurantOf(*call.database, call.staffId, access::Kind::Category, **categoryId);
    if (!owner) return std::unexpected(owner.error());
    if (*owner != day->restaurantId) {
      return std::unexpected(invalidValue("区域不属于该门店", "categoryId"));
    }
  }
  return table_views::Scope{day->restaurantId, std::move(day->date), *mealPeriodId, *categoryId};
}

Result<json> setDefaultRestaurant(Call& call) {
  // matches[1] is the first capture group of the route pattern, the path segment between
  // "restaurants/" and "/default".
  auto restaurantId = input::pathId(call.request.matches[1].str(), "restaurantId");
  if (!restaurantId) return std::unexpected(restaurantId.error());
  if (auto allowed = access::requireRestaurant(*call.database, call.staffId, *restaurantId);
      !allowed) {
    return std::unexpected(allowed.error());
  }
  staff::setDefaultRestaurant(*call.database, call.staffId, *restaurantId);
  // The answer reads the store list and the default back from the database after the write.
  return json{{"list", staff::restaurants(*call.database, call.staffId)},
              {"defaultRestaurantId", staff::defaultRestaurantId(*call.database, call.staffId)}};
}

Result<json> createReservation(Call& call) {
  auto body = input::parseObject(call.body);
  if (!body) return std::unexpected(body.error());
  auto booking = reservation_input::parseNewBooking(*body);
  if (!booking) return std::unexpected(booking.error());
  return reservations::create(*call.database, call.staffId, *booking);
}

Result<json> updateReservation(Call& call) {
  auto reservationId = input::pathId(call.request.matches[1].str(), "reservationId");
  if (!reservationId) return std::unexpected(reservationId.error());
  auto body = input::parseObject(call.body);
  if (!body) return std::unexpected(body.error());
  auto changes = reservation_input::parseChanges(*body);
  if (!changes) return std::unexpected(changes.error());
  return reservations::update(*call.database, call.staffId, *reservationId, *changes);
}

// Builds one handler per step, with the step captured by value, so cancel, check-in and complete
// share this code.
Handler advanceReservation(reservations::Step step) {
  return [step](Call& call) -> Result<json> {
    auto reservationId = input::pathId(call.request.matches[1].str(), "reservationId");
    if (!reservationId) return std::unexpected(reservationId.error());
    return reservations::advance(*call.database, call.staffId, *reservationId, step);
  };
}

Result<json> categories(Call& call) {
  auto restaurantId = input::requiredQueryId(call.request, "restaurantId");
  if (!restaurantId) return std::unexpected(restaurantId.error());
  if (auto allowed = access::requireRestaurant(*call.database, call.staffId, *restaurantId);
      !allowed) {
    return std::unexpected(allowed.error());
  }
  return table_views::categories(*call.database, *restaurantId);
}

Result<json> dailyReservations(Call& call) {
  auto day = storeDay(call);
  if (!day) return std::unexpected(day.error());
  return reservation_records::daily(*call.database, day->restaurantId, day->date);
}

Result<json> statisticsOfDay(Call& call) {
  auto day = storeDay(call);
  if (!day) return std::unexpected(day.error());
  return statistics::forDay(*call.database, day->restaurantId, day->date);
}

// Snapshot and tree use the same scope and builder; they differ only in the key that holds the
// tables and in whether reserved tables are marked.
Result<std::string> snapshot(Call& call) {
  auto scope = tableScope(call, /*withCategory=*/false);
  if (!scope) return std::unexpected(scope.error());
  return table_views::categoriesWithTables(*call.database, *scope, "tables",
                                           /*markReserved=*/false);
}

Result<std::string> tree(Call& call) {
  auto scope = tableScope(call, /*withCategory=*/false);
  if (!scope) return std::unexpected(scope.error());
  return table_views::categoriesWithTables(*call.database, *scope, "children",
                                           /*markReserved=*/true);
}

// Only the list call reads categoryId, so only it can filter by area.
Result<std::string> tableList(Call& call) {
  auto scope = tableScope(call, /*withCategory=*/true);
  if (!scope) return std::unexpected(scope.error());
  return table_views::tableList(*call.database, *scope);
}

}  // namespace

void addDesk(Router& router) {
  // The "([^/]+)" group becomes matches[1], which the handler turns into the store id.
  router.put("/api/v1/desktop/restaurants/([^/]+)/default", kSignedIn, setDefaultRestaurant);

  router.post("/api/v1/desktop/reservations", kSignedIn, createReservation);
  router.get("/api/v1/desktop/reservations/daily", kSignedIn, dailyReservations);
  router.put("/api/v1/desktop/reservations/([^/]+)/cancel", kSignedIn,
             advanceReservation(reservations::Step::Cancel));
  router.put("/api/v1/desktop/reservations/([^/]+)/check-in", kSignedIn,
             advanceReservation(reservations::Step::CheckIn));
  router.put("/api/v1/desktop/reservations/([^/]+)/complete", kSignedIn,
             advanceReservation(reservations::Step::Complete));
  // The plain edit route is added after the cancel, check-in and complete routes.
  router.put("/api/v1/desktop/reservations/([^/]+)", kSignedIn, updateReservation);

  router.get("/api/v1/desktop/dining-tables/categories", kSignedIn, categories);
  // getText routes take handlers that return a string rather than JSON.
  router.getText("/api/v1/desktop/dining-tables/categories-with-tables", kSignedIn, snapshot);
  router.getText("/api/v1/desktop/dining-tables/tree", kSignedIn, tree);
  router.getText("/api/v1/desktop/dining-tables/list", kSignedIn, tableList);
  router.get("/api/v1/desktop/dining-tables/statistics", kSignedIn, statisticsOfDay);
}

}  // namespace sevaro::routes
