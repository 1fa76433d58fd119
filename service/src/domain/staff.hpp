// Staff accounts: sign-in lookup, the profile record with the restaurants an
// account may work in, and the two things staff change about themselves.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "storage/database.hpp"

namespace sevaro::staff {

struct Credentials {
  std::int64_t id;
  std::string passwordHash;
};

std::optional<Credentials> findByPhone(db::Connection& connection, const std::string& phone);

// {id, phone, realName}
nlohmann::json user(db::Connection& connection, std::int64_t staffId);

// The account's restaurants in its own order, each with its role and meal periods.
nlohmann::json restaurants(db::Connection& connection, std::int64_t staffId);

// The proposed current restaurant: the account's chosen one while it still works
// there, else its first restaurant, else null.
nlohmann::json defaultRestaurantId(db::Connection& connection, std::int64_t staffId);

// {user, restaurants, defaultRestaurantId}
nlohmann::json profile(db::Connection& connection, std::int64_t staffId);

void setRealName(db::Connection& connection, std::int64_t staffId, const std::string& realName);
void setDefaultRestaurant(db::Connection& connection, std::int64_t staffId,
                          std::int64_t restaurantId);

}  // namespace sevaro::staff
