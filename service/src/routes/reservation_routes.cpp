/*
 * Binds the desk's reservation endpoints to their handlers. Each handler reads and validates its
 * input in a fixed order, path id first and then the JSON body, and returns the first error
 * unchanged. Only then does it pass the typed values, the call's database connection and the
 * signed-in staff id to the reservations or reservation_views functions, whose result becomes the
 * response.
 */
#include "domain/reservation_input.hpp"
#include "domain/reservation_views.hpp"
#include "domain/reservations.hpp"
#include "routes/restaurant_day.hpp"
#include "routes/routes.hpp"
#include "transport/json_input.hpp"

namespace sevaro::routes {
namespace {

using nlohmann::json;

Result<json> createReservation(Call& call) {
  auto body = input::parseObject(call.body);
  if (!body) return std::unexpected(body.error());
  auto reservation = reservation_input::parseNewReservation(*body);
  if (!reservation) return std::unexpected(reservation.error());
  return reservations::create(*call.database, call.staffId, *reservation);
}

Result<json> updateReservation(Call& call) {
  // matches[1] is the first capture group of the route pattern, the id segment, so a bad id is
  // reported before the body is even parsed.
  auto reservationId = input::pathId(call.request.matches[1], "reservationId");
  if (!reservationId) return std::unexpected(reservationId.error());
  auto body = input::parseObject(call.body);
  if (!body) return std::unexpected(body.error());
  auto changes = reservation_input::parseChanges(*body);
  if (!changes) return std::unexpected(changes.error());
  return reservations::update(*call.database, call.staffId, *reservationId, *changes);
}

// One factory serves the cancel, check-in and complete routes. The returned handler captures the
// step by value and differs only in what it passes to reservations::advance.
Handler advanceReservation(reservations::Step step) {
  return [step](Call& call) -> Result<json> {
    auto reservationId = input::pathId(call.request.matches[1], "reservationId");
    if (!reservationId) return std::unexpected(reservationId.error());
    return reservations::advance(*call.database, call.staffId, *reservationId, step);
  };
}

Result<json> dailyReservations(Call& call) {
  auto day = restaurantDayOf(call);
  if (!day) return std::unexpected(day.error());
  return reservation_views::daily(*call.database, day->restaurantId, day->date);
}

}  // namespace

void addReservations(Router& router) {
  router.post("/api/v1/desktop/reservations", kSignedIn, createReservation);
  router.get("/api/v1/desktop/reservations/daily", kSignedIn, dailyReservations);
  router.put("/api/v1/desktop/reservations/([^/]+)/cancel", kSignedIn,
             advanceReservation(reservations::Step::Cancel));
  router.put("/api/v1/desktop/reservations/([^/]+)/check-in", kSignedIn,
             advanceReservation(reservations::Step::CheckIn));
  router.put("/api/v1/desktop/reservations/([^/]+)/complete", kSignedIn,
             advanceReservation(reservations::Step::Complete));
  router.put("/api/v1/desktop/reservations/([^/]+)", kSignedIn, updateReservation);
}

}  // namespace sevaro::routes
