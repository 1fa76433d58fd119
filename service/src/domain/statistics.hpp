// Day counts of a restaurant over all meal periods (definitions in service/README.md).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "storage/database.hpp"

namespace sevaro::statistics {

// {reservedCount, checkedInCount, idleTableCount, totalTableCount}
nlohmann::json forDay(db::Connection& connection, std::int64_t restaurantId,
                      const std::string& date);

}  // namespace sevaro::statistics
