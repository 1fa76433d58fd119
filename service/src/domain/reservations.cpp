/*
 * Carries out reservation writes for the desk. create checks the restaurant link, the meal period
 * and every table before handing the rows to reservation_writer. update patches the sent members
 * of one row, and advance moves its status one step. Each call starts with an access check,
 * answers with JSON for the client, and can queue a guest message in sms_outbox built by smsText.
 * The small helpers look up names and the current status by id on the same connection.
 */
#include "domain/reservations.hpp"

#include <string>
#include <vector>

#include "domain/access.hpp"
#include "domain/clock.hpp"
#include "domain/reservation_status.hpp"
#include "domain/reservation_views.hpp"
#include "domain/sms_outbox.hpp"
#include "storage/reservation_writer.hpp"

namespace sevaro::reservations {
namespace {

using nlohmann::json;

struct MealPeriodInfo {
  std::int64_t restaurantId;
  std::string label;
};

// The label prefers the custom name over the default name, the same way the reservation views do.
std::optional<MealPeriodInfo> mealPeriod(db::Connection& connection, std::int64_t id) {
  auto query = connection.query(
      "SELECT restaurant_id, CASE WHEN custom_name <> '' THEN custom_name ELSE name END "
      "FROM meal_periods WHERE id = ?");
  query.bindAll(id);
  if (!query.step()) return std::nullopt;
  return MealPeriodInfo{query.integer(0), query.text(1)};
}

std::string restaurantName(db::Connection& connection, std::int64_t restaurantId) {
  auto query = connection.query("SELECT name FROM restaurants WHERE id = ?");
  query.bindAll(restaurantId);
  // An unknown id gives an empty name rather than an error.
  return query.step() ? query.text(0) : std::string();
}

std::string tableName(db::Connection& connection, std::int64_t tableId) {
  auto query = connection.query("SELECT name FROM dining_tables WHERE id = ?");
  query.bindAll(tableId);
  return query.step() ? query.text(0) : std::string();
}

// Only booked and seated rows hold a table, so completed and cancelled ones do not block a new
// booking.
bool isTaken(db::Connection& connection, std::int64_t tableId, const std::string& date,
             std::int64_t mealPeriodId) {
  auto query = connection.query(
      "SELECT 1 FROM reservations WHERE table_id = ? AND reservation_date = ? "
      "AND meal_period_id = ? AND status IN (?, ?)");
  query.bindAll(tableId, date, mealPeriodId, status::kBooked, status::kSeated);
  return query.step();
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  // Parts are joined with the Chinese enumeration comma; for example, A1 and A2 become A1、A2.
  for (const auto& part : parts) text += (text.empty() ? "" : "、") + part;
  return text;
}

// The client gets the table names in the message and their ids in data.
ApiError alreadyBooked(const std::vector<std::string>& tableNames, json tableIds) {
  ApiError error =
      conflict("桌台 " + joined(tableNames) + " 在该日期和餐段已被预订，请选择其他桌台");
  error.data = {{"tableIds", std::move(tableIds)}};
  return error;
}

struct SmsDetails {
  std::string restaurant;
  std::string customerName;
  std::string date;
  std::string mealPeriod;
  std::string time;
  std::int64_t partySize;
  std::string tables;
};

std::string smsText(const SmsDetails& details, bool changed) {
  // An empty name falls back to a generic form of address.
  const std::string guest = details.customerName.empty() ? "顾客" : details.customerName;
  return "【" + details.restaurant + "】尊敬的" + guest + "，" +
         (changed ? "您的预订已变更为：" : "您已成功预订：") + details.date + " " +
         details.mealPeriod + " " + details.time + "，" + std::to_string(details.partySize) +
         "位，桌台 " + details.tables + "。如需变更请致电门店。";
}

std::string stepName(Step step) {
  switch (step) {
    case Step::Cancel:
      return "取消";
    case Step::CheckIn:
      return "办理到店";
    case Step::Complete:
      return "完成";
  }
  return "";
}

// Cancel works from booked or seated, CheckIn only from booked, and Complete only from seated. Any
// other pair returns nothing; for example, CheckIn on a completed reservation.
std::optional<int> nextStatus(int current, Step step) {
  switch (step) {
    case Step::Cancel:
      if (status::isActive(current)) return status::kCancelled;
      break;
    case Step::CheckIn:
      if (current == status::kBooked) return status::kSeated;
      break;
    case Step::Complete:
      if (current == status::kSeated) return status::kCompleted;
      break;
  }
  return std::nullopt;
}

// Reads the status of a reservation that the caller has already found through restaurantOf.
int currentStatus(db::Connection& connection, std::int64_t reservationId) {
  auto query = connection.query("SELECT status FROM reservations WHERE id = ?");
  query.bindAll(reservationId);
  query.step();
  return static_cast<int>(query.integer(0));
}

}  // namespace

Result<json> create(db::Connection& connection, std::int64_t staffId,
                    const reservation_input::NewReservation& reservation) {
  if (auto allowed = access::requireRestaurant(connection, staffId, reservation.restaurantId);
      !allowed) {
    return std::unexpected(allowed.error());
  }
  const auto period = mealPeriod(connection, reservation.mealPeriodId);
  // A meal period of another restaurant is refused the same way as an unknown one.
  if (!period || period->restaurantId != reservation.restaurantId) {
    return std::unexpected(invalidValue("餐段不属于该门店", "mealPeriodId"));
  }

  std::vector<std::string> names, taken;
  json takenIds = json::array();
  // The first table that fails access or ownership stops the loop. Taken tables are only
  // collected, so a single 409 can name all of them.
  for (const std::int64_t tableId : reservation.tableIds) {
    auto owner = access::restaurantOf(connection, staffId, access::Kind::Table, tableId);
    if (!owner) return std::unexpected(owner.error());
    if (*owner != reservation.restaurantId) {
      return std::unexpected(invalidValue("桌台不属于该门店", "tableId"));
    }
    // names keeps every table name in request order, for the SMS and for the conflict raised by
    // the unique index.
    names.push_back(tableName(connection, tableId));
    if (isTaken(connection, tableId, reservation.date, reservation.mealPeriodId)) {
      taken.push_back(names.back());
      takenIds.push_back(tableId);
    }
  }
  // Nothing is written if any table is taken.
  if (!taken.empty()) return std::unexpected(alreadyBooked(taken, std::move(takenIds)));

  // All rows of the group share one timestamp.
  const std::string now = clock::nowTimestamp();
  reservation_writer::Written written;
  try {
    written = reservation_writer::write(connection, {.restaurantId = reservation.restaurantId,
                                                     .mealPeriodId = reservation.mealPeriodId,
                                                     .tableIds = reservation.tableIds,
                                                     .date = reservation.date,
                                                     .time = reservation.time,
                                                     .customerName = reservation.customerName,
                                                     .customerPhone = reservation.customerPhone,
                                                     .partySize = reservation.partySize,
                                                     .notes = reservation.notes,
                                                     .status = status::kBooked,
                                                     .createdBy = staffId,
                                                     .createdAt = now});
  } catch (const db::UniqueViolation&) {
    // The unique index found a table taken after all: a writer outside this
    // process booked it between the check and the insert.
    return std::unexpected(alreadyBooked(names, json(reservation.tableIds)));
  }

  // The message is queued only after the write succeeded, and it lists every table of the request.
  if (reservation.sendSms) {
    sms_outbox::append(connection, reservation.customerPhone,
                       smsText({restaurantName(connection, reservation.restaurantId),
                                reservation.customerName, reservation.date, period->label,
                                reservation.time, reservation.partySize, joined(names)},
                               /*changed=*/false));
  }
  return json{{"ids", written.reservationIds}, {"bookingGroupId", written.groupId}};
}

Result<json> update(db::Connection& connection, std::int64_t staffId, std::int64_t reservationId,
                    const reservation_input::Changes& changes) {
  auto owner = access::restaurantOf(connection, staffId, access::Kind::Reservation, reservationId);
  if (!owner) return std::unexpected(owner.error());
  // Completed reservations can still be edited; only cancelled ones are refused.
  if (currentStatus(connection, reservationId) == status::kCancelled) {
    return std::unexpected(conflict("该预订已取消，不能修改"));
  }

  // COALESCE keeps every member that was not sent.
  connection
      .query(
          "UPDATE reservations SET customer_name = COALESCE(?, customer_name), "
          "customer_phone = COALESCE(?, customer_phone), "
          "reservation_time = COALESCE(?, reservation_time), "
          "party_size = COALESCE(?, party_size), notes = COALESCE(?, notes), updated_at = ? "
          "WHERE id = ?")
      .bindAll(changes.customerName, changes.customerPhone, changes.time, changes.partySize,
               changes.notes, clock::nowTimestamp(), reservationId)
      .run();

  // The record is read after the update, so the message shows the new values together with the
  // kept ones.
  json record = reservation_views::one(connection, reservationId);
  if (changes.sendSms) {
    // The message names only this row's table, not the other tables of its booking group.
    sms_outbox::append(
        connection, record["customerPhone"].get<std::string>(),
        smsText(
            {restaurantName(connection, *owner), record["customerName"].get<std::string>(),
             record["reservationDate"].get<std::string>(),
             record["mealPeriodName"].get<std::string>(),
             record["reservationTime"].get<std::string>(), record["partySize"].get<std::int64_t>(),
             record["diningTable"]["name"].get<std::string>()},
            /*changed=*/true));
  }
  return record;
}

Result<json> advance(db::Connection& connection, std::int64_t staffId, std::int64_t reservationId,
                     Step step) {
  auto owner = access::restaurantOf(connection, staffId, access::Kind::Reservation, reservationId);
  if (!owner) return std::unexpected(owner.error());
  // The status is read only after the access check, so an unknown or foreign id never reaches the
  // step rules.
  const int current = currentStatus(connection, reservationId);
  const auto next = nextStatus(current, step);
  // The refusal names both the current status and the step; for example, a seated reservation
  // asked to check in.
  if (!next) {
    return std::unexpected(conflict("该预订当前为“" + std::string(status::text(current)) +
                                    "”，不能" + stepName(step)));
  }
  connection.query("UPDATE reservations SET status = ?, updated_at = ? WHERE id = ?")
      .bindAll(*next, clock::nowTimestamp(), reservationId)
      .run();
  // Answers the row as read after the status change.
  return reservation_views::one(connection, reservationId);
}

}  // namespace sevaro::reservations
