// Seed data: accounts, restaurants, meal periods, areas, tables and reservations
// read from a JSON file, applied to an empty database at start and again by
// the test reset. Reservation dates are days relative to the day of applying.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "storage/database.hpp"

namespace sevaro::seed {

struct Account {
  std::string phone;
  std::string realName;
  std::string passwordSetting;  // name of an entry of Seed::passwordSettings
};

struct Member {
  std::string phone;
  std::string roleName;
  bool isDefault = false;  // the account's proposed current restaurant
};

struct MealPeriod {
  std::string key;  // how reservations of the seed refer to it
  std::string name;
  std::string customName;
  bool visible = true;
  std::optional<std::int64_t> sortOrder;
  bool isDefault = false;
};

struct Table {
  std::string name;
  std::optional<std::int64_t> capacity;
};

struct Area {
  std::string name;
  std::vector<Table> tables;
};

struct Reservation {
  std::vector<std::string> tables;  // table names of this restaurant; one row per table
  std::string mealPeriod;
  int dayOffset = 0;
  std::string time;
  std::string customerName;
  std::string customerPhone;
  std::int64_t partySize = 1;
  std::string notes;
  int status = 1;
  std::string createdBy;  // phone of an account
};

struct Restaurant {
  std::string name;
  std::vector<Member> staff;
  std::vector<MealPeriod> mealPeriods;
  std::vector<Area> areas;
  std::vector<Reservation> reservations;
};

struct Seed {
  // Password values by setting name; only their hashes reach the database.
  std::map<std::string, std::string> passwordSettings;
  std::vector<Account> accounts;
  std::vector<Restaurant> restaurants;
};

// Reads and checks a seed file: every reference resolves, every value is valid.
std::expected<Seed, std::string> load(const std::filesystem::path& path);

// Applies one seed, hashing each password setting once per process.
class Seeder {
 public:
  explicit Seeder(Seed seed);
  // Inside the caller's write transaction, on a database without data.
  std::expected<void, std::string> apply(db::Connection& connection);

 private:
  std::expected<std::string, std::string> passwordHash(const std::string& setting);

  Seed seed_;
  std::mutex mutex_;
  std::map<std::string, std::string> hashes_;
};

}  // namespace sevaro::seed
