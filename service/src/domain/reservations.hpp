// Changes to reservations: creating, editing and the status steps, each
// checked against the staff member's restaurants and the table's other
// reservations.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "domain/reservation_input.hpp"
#include "storage/database.hpp"
#include "transport/api_error.hpp"

namespace sevaro::reservations {

// Books every table of the request (one row per table, one booking group).
// A table already booked or seated for that date and meal period: 409.
// Answers {ids, bookingGroupId}.
Result<nlohmann::json> create(db::Connection& connection, std::int64_t staffId,
                              const reservation_input::NewReservation& reservation);

// Applies the members sent; a cancelled reservation cannot change (409).
// Answers the changed reservation.
Result<nlohmann::json> update(db::Connection& connection, std::int64_t staffId,
                              std::int64_t reservationId,
                              const reservation_input::Changes& changes);

enum class Step {
  Cancel,    // booked or seated -> cancelled
  CheckIn,   // booked -> seated
  Complete,  // seated -> completed
};

// Moves the reservation one step; any other move is refused with 409.
// Answers the changed reservation.
Result<nlohmann::json> advance(db::Connection& connection, std::int64_t staffId,
                               std::int64_t reservationId, Step step);

}  // namespace sevaro::reservations
