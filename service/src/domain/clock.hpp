// Calendar dates as date keys (YYYY-MM-DD), times of day (HH:mm) and
// timestamps, all in the machine's local time zone.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sevaro::clock {

// The local calendar date today, as a date key.
std::string todayKey();

// The date key `days` days after today (negative for earlier days).
std::string dateKeyFromToday(int days);

// The date of a well-formed date key of a real calendar date, else nothing.
std::optional<std::chrono::year_month_day> parseDateKey(std::string_view text);

// True for HH:mm on a 24-hour clock.
bool isTimeOfDay(std::string_view text);

// Now as local ISO 8601 with offset, e.g. 2025-03-08T12:30:05+08:00.
std::string nowTimestamp();

std::int64_t nowUnixSeconds();

}  // namespace sevaro::clock
