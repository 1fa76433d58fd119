/*
 * Turns a request's JSON body into a NewReservation or a Changes. Each parser first reads every
 * member through the input helpers and returns the first shape error. Only then does it run the
 * per-field value checks in a fixed order, again stopping at the first failure. The per-field
 * helpers trim their input and return the cleaned value, and that cleaned value is what gets
 * stored. Create requires every member except notes and sendSms; update runs the same checks only
 * on the members present.
 */
#include "domain/reservation_input.hpp"

#include "domain/clock.hpp"
#include "domain/validation.hpp"
#include "transport/json_input.hpp"

namespace sevaro::reservation_input {
namespace {

using validation::characterCount;
using validation::trimmed;

Result<std::string> customerName(const std::string& raw) {
  // Bidi controls are removed before trimming, so a name made only of them ends up empty.
  std::string name = trimmed(validation::withoutBidiControls(raw));
  if (name.empty()) return std::unexpected(invalidValue("请填写客人称呼", "customerName"));
  // Line breaks are refused in a name, though notes allow them.
  if (validation::hasControlCharacter(name, validation::LineBreaks::Refused)) {
    return std::unexpected(invalidValue("客人称呼不能包含控制字符", "customerName"));
  }
  // A second emptiness check on a name that is not empty; it answers with the same message as an
  // empty name.
  if (!validation::hasVisibleCharacter(name)) {
    return std::unexpected(invalidValue("请填写客人称呼", "customerName"));
  }
  // The limit is measured with characterCount, not with the string's byte size.
  if (characterCount(name) > validation::kMaxCustomerNameChars) {
    return std::unexpected(invalidValue("客人称呼不能超过 50 个字", "customerName"));
  }
  return name;
}

Result<std::string> customerPhone(const std::string& raw) {
  // The trimmed number is the one stored and later used as the SMS recipient.
  std::string phone = trimmed(raw);
  if (!validation::isMobilePhone(phone)) {
    return std::unexpected(invalidValue("请输入 11 位手机号码", "customerPhone"));
  }
  return phone;
}

Result<std::string> arrivalTime(const std::string& raw) {
  std::string time = trimmed(raw);
  if (!clock::isTimeOfDay(time)) {
    return std::unexpected(invalidValue("到店时间格式应为 HH:mm", "reservationTime"));
  }
  return time;
}

// A real calendar date from yesterday to kReservableDaysAhead days ahead.
Result<std::string> reservationDate(const std::string& raw) {
  // The raw text is checked without trimming, so surrounding spaces fail the format.
  if (!clock::parseDateKey(raw)) {
    return std::unexpected(invalidValue("预订日期格式应为 YYYY-MM-DD", "reservationDate"));
  }
  // Date keys compare as text.
  if (raw < clock::dateKeyFromToday(-validation::kReservableDaysBefore) ||
      raw > clock::dateKeyFromToday(validation::kReservableDaysAhead)) {
    // Both bounds are date keys taken from the local clock at request time. Fixed-width,
    // zero-padded keys sort as text in calendar order.
    return std::unexpected(invalidValue("只能预订今天起两年内的日期", "reservationDate"));
  }
  return raw;
}

Result<std::int64_t> partySize(std::int64_t size) {
  // Both ends of the range are accepted.
  if (size < validation::kMinPartySize || size > validation::kMaxPartySize) {
    return std::unexpected(invalidValue("用餐人数应为 1 到 50 人", "partySize"));
  }
  return size;
}

Result<std::string> notes(const std::string& raw) {
  // Notes that were not sent reach here as empty text, pass, and are stored as an empty remark.
  std::string text = trimmed(raw);
  if (validation::hasControlCharacter(text, validation::LineBreaks::Allowed)) {
    return std::unexpected(invalidValue("备注不能包含控制字符", "notes"));
  }
  if (characterCount(text) > validation::kMaxNotesChars) {
    return std::unexpected(invalidValue("备注不能超过 200 个字", "notes"));
  }
  return text;
}

}  // namespace

Result<NewReservation> parseNewReservation(const nlohmann::json& body) {
  // Shape first, so a request with several problems always gets the 400.
  auto restaurantId = input::requiredId(body, "restaurantId");
  // Each reader returns its own error, so the first missing or mistyped member in this order is
  // the one reported.
  if (!restaurantId) return std::unexpected(restaurantId.error());
  // The table ids come from the member named tableId, which holds a list.
  auto tableIds = input::requiredIdList(body, "tableId");
  if (!tableIds) return std::unexpected(tableIds.error());
  auto name = input::requiredString(body, "customerName");
  if (!name) return std::unexpected(name.error());
  auto phone = input::requiredString(body, "customerPhone");
  if (!phone) return std::unexpected(phone.error());
  auto date = input::requiredString(body, "reservationDate");
  if (!date) return std::unexpected(date.error());
  auto time = input::requiredString(body, "reservationTime");
  if (!time) return std::unexpected(time.error());
  auto mealPeriodId = input::requiredId(body, "mealPeriodId");
  if (!mealPeriodId) return std::unexpected(mealPeriodId.error());
  auto size = input::requiredInteger(body, "partySize");
  if (!size) return std::unexpected(size.error());
  auto remark = input::optionalString(body, "notes");
  if (!remark) return std::unexpected(remark.error());
  auto sendSms = input::optionalBool(body, "sendSms");
  if (!sendSms) return std::unexpected(sendSms.error());

  NewReservation reservation;
  reservation.restaurantId = *restaurantId;
  reservation.tableIds = std::move(*tableIds);
  // The table count is checked after the shape pass and reported as a value error on tableId.
  if (reservation.tableIds.size() > validation::kMaxTablesPerReservation) {
    return std::unexpected(invalidValue("一次最多预订 50 张桌台", "tableId"));
  }
  reservation.mealPeriodId = *mealPeriodId;
  // If sendSms is absent, no message is queued.
  reservation.sendSms = sendSms->value_or(false);

  // Value checks run in this order. With several bad values, the name error wins, then phone,
  // date, time, size and notes.
  auto checkedName = customerName(*name);
  if (!checkedName) return std::unexpected(checkedName.error());
  reservation.customerName = std::move(*checkedName);
  auto checkedPhone = customerPhone(*phone);
  if (!checkedPhone) return std::unexpected(checkedPhone.error());
  reservation.customerPhone = std::move(*checkedPhone);
  auto checkedDate = reservationDate(*date);
  if (!checkedDate) return std::unexpected(checkedDate.error());
  reservation.date = std::move(*checkedDate);
  auto checkedTime = arrivalTime(*time);
  if (!checkedTime) return std::unexpected(checkedTime.error());
  reservation.time = std::move(*checkedTime);
  auto checkedSize = partySize(*size);
  if (!checkedSize) return std::unexpected(checkedSize.error());
  reservation.partySize = *checkedSize;
  // Absent notes are checked as empty text.
  auto checkedNotes = notes(remark->value_or(""));
  if (!checkedNotes) return std::unexpected(checkedNotes.error());
  reservation.notes = std::move(*checkedNotes);
  return reservation;
}

// No member is required. An empty body gives a Changes with nothing set and sendSms false.
// reservationDate and mealPeriodId are not read, so an update never moves a reservation to another
// day or period.
Result<Changes> parseChanges(const nlohmann::json& body) {
  auto name = input::optionalString(body, "customerName");
  if (!name) return std::unexpected(name.error());
  auto phone = input::optionalString(body, "customerPhone");
  if (!phone) return std::unexpected(phone.error());
  auto time = input::optionalString(body, "reservationTime");
  if (!time) return std::unexpected(time.error());
  auto size = input::optionalInteger(body, "partySize");
  if (!size) return std::unexpected(size.error());
  auto remark = input::optionalString(body, "notes");
  if (!remark) return std::unexpected(remark.error());
  auto sendSms = input::optionalBool(body, "sendSms");
  if (!sendSms) return std::unexpected(sendSms.error());

  Changes changes;
  changes.sendSms = sendSms->value_or(false);
  // The outer optional is the read result and the inner one says whether the member was sent; only
  // sent members are checked and set.
  if (*name) {
    auto checked = customerName(**name);
    if (!checked) return std::unexpected(checked.error());
    changes.customerName = std::move(*checked);
  }
  if (*phone) {
    auto checked = customerPhone(**phone);
    if (!checked) return std::unexpected(checked.error());
    changes.customerPhone = std::move(*checked);
  }
  if (*time) {
    auto checked = arrivalTime(**time);
    if (!checked) return std::unexpected(checked.error());
    changes.time = std::move(*checked);
  }
  if (*size) {
    auto checked = partySize(**size);
    if (!checked) return std::unexpected(checked.error());
    changes.partySize = *checked;
  }
  if (*remark) {
    auto checked = notes(**remark);
    if (!checked) return std::unexpected(checked.error());
    changes.notes = std::move(*checked);
  }
  return changes;
}

}  // namespace sevaro::reservation_input
