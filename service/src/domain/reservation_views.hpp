// Reservations read back as the desk shows them: one with its table, meal period
// and author, and the day list. New rows come from storage/reservation_writer.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "storage/database.hpp"

namespace sevaro::reservation_views {

// {id, status, reservationDate, reservationTime, customerName, customerPhone,
//  notes, partySize, mealPeriodId, mealPeriodName, bookingGroupId,
//  diningTable {id, name, category {id, name}}, createdBy {id, realName}}
nlohmann::json one(db::Connection& connection, std::int64_t reservationId);

// {list}: the restaurant's booked, seated and completed reservations of the date
// over all meal periods, by arrival time, then meal period, then creation.
nlohmann::json daily(db::Connection& connection, std::int64_t restaurantId,
                     const std::string& date);

}  // namespace sevaro::reservation_views
