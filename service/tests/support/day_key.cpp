/*
 * Builds the local date a given number of days from today as YYYY-MM-DD; mktime rolls over month
 * ends, so January 30 plus 5 gives February 4.
 */
#include "day_key.hpp"

#include <ctime>

namespace sevaro::testing {

std::string dayKey(int days) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_mday += days;
  local.tm_hour = 12;  // away from daylight-saving edges
  std::mktime(&local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace sevaro::testing
