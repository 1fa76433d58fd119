// Dates as the service writes them, counted from today on this machine.
#pragma once

#include <string>

namespace sevaro::testing {

// The local date `days` days from today, as YYYY-MM-DD.
std::string dayKey(int days);

}  // namespace sevaro::testing
