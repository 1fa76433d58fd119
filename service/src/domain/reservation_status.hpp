// Reservation status codes as the desk knows them. Queries bind these; the
// schema's CHECK and its one-active-reservation-per-table index hold the
// same numbers (a shipped migration is never edited).
#pragma once

#include <string_view>

namespace sevaro::status {

inline constexpr int kBooked = 1;
inline constexpr int kSeated = 2;
inline constexpr int kCompleted = 3;
inline constexpr int kCancelled = 4;

constexpr bool isKnown(int status) { return status >= kBooked && status <= kCancelled; }

// Booked and seated reservations hold their table for the date and meal period.
constexpr bool isActive(int status) { return status == kBooked || status == kSeated; }

constexpr std::string_view text(int status) {
  switch (status) {
    case kBooked:
      return "已预订";
    case kSeated:
      return "已到店";
    case kCompleted:
      return "已完成";
    case kCancelled:
      return "已取消";
    default:
      return "未知";
  }
}

}  // namespace sevaro::status
