/*
 * Writes one booking group row, then one reservation row per table pointing at it, and returns the
 * ids in table order. It opens no transaction, so it relies on the caller's to undo rows written
 * before a failure.
 */
#include "storage/reservation_writer.hpp"

namespace sevaro::reservation_writer {

Written write(db::Connection& connection, const Fields& fields) {
  connection.query("INSERT INTO booking_groups (created_at) VALUES (?)")
      .bindAll(fields.createdAt)
      .run();
  Written written{.groupId = connection.lastInsertId(), .reservationIds = {}};
  for (const std::int64_t tableId : fields.tableIds) {
    // A table that already has a booked or seated reservation for that date and meal period fails
    // the schema's unique index here, and the error arrives as UniqueViolation.
    connection
        .query(
            "INSERT INTO reservations (booking_group_id, restaurant_id, table_id, "
            "meal_period_id, reservation_date, reservation_time, customer_name, "
            "customer_phone, party_size, notes, status, created_by, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(written.groupId, fields.restaurantId, tableId, fields.mealPeriodId, fields.date,
                 fields.time, fields.customerName, fields.customerPhone, fields.partySize,
                 fields.notes, fields.status, fields.createdBy, fields.createdAt, fields.createdAt)
        .run();
    written.reservationIds.push_back(connection.lastInsertId());
  }
  return written;
}

}  // namespace sevaro::reservation_writer
