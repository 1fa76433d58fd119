/*
 * Date and time helpers built on the C library's local time and std::chrono. Date keys come from
 * the local date through calendar arithmetic and are parsed back with digit and calendar checks.
 * Timestamps carry the local UTC offset. Each function reads the clock itself, so the functions
 * share no state.
 */
#include "domain/clock.hpp"

#include <cstdio>
#include <ctime>

namespace sevaro::clock {
namespace {

std::tm localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills a struct owned by the caller instead of a shared static one.
  localtime_r(&now, &local);
  return local;
}

std::string formatDate(std::chrono::year_month_day date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// An empty text does not count as digits, so an empty part fails the check.
bool isDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// Callers check with isDigits first and pass at most four digits, so the int cannot overflow.
int toNumber(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::string todayKey() { return dateKeyFromToday(0); }

std::string dateKeyFromToday(int days) {
  const std::tm local = localNow();
  const std::chrono::year_month_day today{
      std::chrono::year(local.tm_year + 1900),
      std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
      std::chrono::day(static_cast<unsigned>(local.tm_mday))};
  // Adding days to sys_days rolls over month and year ends; for example, the 31st plus one day
  // becomes the 1st of the next month.
  return formatDate(std::chrono::sys_days(today) + std::chrono::days(days));
}

std::optional<std::chrono::year_month_day> parseDateKey(std::string_view text) {
  // Only the exact ten-character form passes, so a month or day without its zero pad fails on
  // length.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
  if (!isDigits(year) || !isDigits(month) || !isDigits(day)) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(toNumber(year)),
                                         std::chrono::month(static_cast<unsigned>(toNumber(month))),
                                         std::chrono::day(static_cast<unsigned>(toNumber(day)))};
  // ok() rejects values that pass the digit checks but are not real dates, such as month 13 or the
  // 30th of February.
  if (!date.ok()) return std::nullopt;
  return date;
}

bool isTimeOfDay(std::string_view text) {
  // For example, 09:30 passes, 9:30 fails on length and 24:00 fails on the hour bound.
  if (text.size() != 5 || text[2] != ':') return false;
  const auto hours = text.substr(0, 2), minutes = text.substr(3, 2);
  return isDigits(hours) && isDigits(minutes) && toNumber(hours) < 24 && toNumber(minutes) < 60;
}

std::string nowTimestamp() {
  const std::tm local = localNow();
  char dateTime[32];
  std::strftime(dateTime, sizeof dateTime, "%Y-%m-%dT%H:%M:%S", &local);
  // tm_gmtoff is the local offset east of UTC in seconds; 28800 gives 480 minutes, which prints as
  // +08:00.
  const long offsetMinutes = local.tm_gmtoff / 60;
  const long absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char offset[16];
  std::snprintf(offset, sizeof offset, "%c%02ld:%02ld", offsetMinutes < 0 ? '-' : '+',
                absolute / 60 % 100, absolute % 60);
  return std::string(dateTime) + offset;
}

// Unlike the other helpers, this value does not depend on the local time zone.
std::int64_t nowUnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace sevaro::clock
