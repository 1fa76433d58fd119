/*
 * Both query parameters are parsed before the access check. A malformed request gets its parameter
 * error without any database query, and only a well-formed one is checked against the staff
 * member's restaurants.
 */
#include "routes/restaurant_day.hpp"

#include "domain/access.hpp"
#include "transport/json_input.hpp"

namespace sevaro {

Result<RestaurantDay> restaurantDayOf(const Call& call) {
  auto restaurantId = input::requiredQueryId(call.request, "restaurantId");
  if (!restaurantId) return std::unexpected(restaurantId.error());
  auto date = input::requiredQueryDate(call.request, "date");
  if (!date) return std::unexpected(date.error());
  if (auto allowed = access::requireRestaurant(*call.database, call.staffId, *restaurantId);
      !allowed) {
    return std::unexpected(allowed.error());
  }
  return RestaurantDay{*restaurantId, std::move(*date)};
}

}  // namespace sevaro
