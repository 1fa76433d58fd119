/*
 * Sets the signed-in staff member's default restaurant after confirming they belong to it. It then
 * answers with their restaurant list and default id read back from the database, so the reply
 * shows the stored state rather than echoing the request.
 */
#include "domain/access.hpp"
#include "domain/staff.hpp"
#include "routes/routes.hpp"
#include "transport/json_input.hpp"

namespace sevaro::routes {
namespace {

using nlohmann::json;

Result<json> setDefaultRestaurant(Call& call) {
  auto restaurantId = input::pathId(call.request.matches[1], "restaurantId");
  if (!restaurantId) return std::unexpected(restaurantId.error());
  if (auto allowed = access::requireRestaurant(*call.database, call.staffId, *restaurantId);
      !allowed) {
    return std::unexpected(allowed.error());
  }
  staff::setDefaultRestaurant(*call.database, call.staffId, *restaurantId);
  return json{{"list", staff::restaurants(*call.database, call.staffId)},
              {"defaultRestaurantId", staff::defaultRestaurantId(*call.database, call.staffId)}};
}

}  // namespace

void addRestaurants(Router& router) {
  router.put("/api/v1/desktop/restaurants/([^/]+)/default", kSignedIn, setDefaultRestaurant);
}

}  // namespace sevaro::routes
