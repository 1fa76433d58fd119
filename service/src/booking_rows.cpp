/*
 * Writes one booking as a booking_groups row followed by one reservations row per table id. Every
 * reservation carries the group's id and the same other fields. The function opens no transaction,
 * so a caller that needs all of these rows or none must wrap the call in one. An empty tableIds
 * writes a group with no reservations.
 */
#include "booking_rows.hpp"

namespace sevaro::booking_rows {

Written write(db::Connection& connection, const Booking& booking) {
  connection.query("INSERT INTO booking_groups (created_at) VALUES (?)")
      .bindAll(booking.createdAt)
      .run();
  // lastInsertId is read right after the group insert, before any reservation insert on this
  // connection replaces it.
  Written written{.groupId = connection.lastInsertId(), .reservationIds = {}};
  for (const std::int64_t tableId : booking.tableIds) {
    connection
        .query(
            "INSERT INTO reservations (booking_group_id, restaurant_id, table_id, "
            "meal_period_id, reservation_date, reservation_time, customer_name, "
            "customer_phone, party_size, notes, status, created_by, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(written.groupId, booking.restaurantId, tableId, booking.mealPeriodId, booking.date,
                 booking.time, booking.customerName, booking.customerPhone, booking.partySize,
                 booking.notes, booking.status, booking.createdBy, booking.createdAt,
                 booking.createdAt)
        .run();
    written.reservationIds.push_back(connection.lastInsertId());
  }
  return written;
}

}  // namespace sevaro::booking_rows
