// The restaurantId and date of a desk query (the day list, the tables and
// the statistics), with the restaurant checked against the staff member.
#pragma once

#include <cstdint>
#include <string>

#include "transport/api_error.hpp"
#include "transport/router.hpp"

namespace sevaro {

struct RestaurantDay {
  std::int64_t restaurantId;
  std::string date;
};

// 400 for a missing or malformed parameter, 403 for a restaurant the staff
// member does not work in.
Result<RestaurantDay> restaurantDayOf(const Call& call);

}  // namespace sevaro
