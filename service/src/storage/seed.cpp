/*
 * Turns a JSON seed file into a Seed, rejects it unless every reference and value passes the
 * checks, and lets a Seeder write it into the database. load runs parse and then check, and turns
 * a read failure, a nlohmann exception or the first failed check into one error string that names
 * the path. Seeder::apply inserts the accounts first. It then inserts each restaurant with its
 * memberships, meal periods, areas, tables and reservations, turning the seed's phones, keys and
 * table names into the row ids it has just inserted. The Seeder caches password hashes under its
 * mutex, so a setting hashed once is reused by later applies.
 */
#include "storage/seed.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "domain/clock.hpp"
#include "domain/reservation_status.hpp"
#include "domain/validation.hpp"
#include "sign_in/crypto.hpp"
#include "storage/reservation_writer.hpp"

namespace sevaro::seed {
namespace {

using nlohmann::json;

// An absent member and a JSON null both give the fallback; a present member of the wrong type
// throws a json exception, which load reports as a seed error.
template <typename T>
T valueOr(const json& object, const char* field, T fallback) {
  const auto found = object.find(field);
  return found == object.end() || found->is_null() ? std::move(fallback) : found->get<T>();
}

// Same rule as valueOr for an optional integer: absent or null gives nullopt, as for a table
// without capacity.
std::optional<std::int64_t> optionalNumber(const json& object, const char* field) {
  const auto found = object.find(field);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return found->get<std::int64_t>();
}

Restaurant parseRestaurant(const json& object) {
  // at() throws for a missing required member, so name, phone, roleName, key and the like must be
  // present, while staff, mealPeriods, areas and reservations default to empty arrays.
  Restaurant restaurant{object.at("name").get<std::string>(), {}, {}, {}, {}};
  for (const auto& member : object.value("staff", json::array())) {
    restaurant.staff.push_back({member.at("phone").get<std::string>(),
                                member.at("roleName").get<std::string>(),
                                valueOr(member, "default", false)});
  }
  for (const auto& period : object.value("mealPeriods", json::array())) {
    restaurant.mealPeriods.push_back(
        {period.at("key").get<std::string>(), period.at("name").get<std::string>(),
         valueOr<std::string>(period, "customName", ""), valueOr(period, "visible", true),
         optionalNumber(period, "sortOrder"), valueOr(period, "default", false)});
  }
  for (const auto& area : object.value("areas", json::array())) {
    Area parsed{area.at("name").get<std::string>(), {}};
    for (const auto& table : area.value("tables", json::array())) {
      parsed.tables.push_back(
          {table.at("name").get<std::string>(), optionalNumber(table, "capacity")});
    }
    restaurant.areas.push_back(std::move(parsed));
  }
  for (const auto& item : object.value("reservations", json::array())) {
    // The braces follow Reservation's field order; the JSON member "day" fills dayOffset.
    restaurant.reservations.push_back(
        {item.at("tables").get<std::vector<std::string>>(),
         item.at("mealPeriod").get<std::string>(), item.at("day").get<int>(),
         item.at("time").get<std::string>(), valueOr<std::string>(item, "customerName", ""),
         item.at("customerPhone").get<std::string>(), item.at("partySize").get<std::int64_t>(),
         valueOr<std::string>(item, "notes", ""), item.at("status").get<int>(),
         item.at("createdBy").get<std::string>()});
  }
  return restaurant;
}

Seed parse(const json& document) {
  Seed seed;
  // An absent member gives an empty map; a setting whose value is not a string throws.
  seed.passwordSettings =
      document.value("passwordSettings", json::object()).get<std::map<std::string, std::string>>();
  for (const auto& account : document.at("accounts")) {
    // The third field is Account::passwordSetting, so the JSON member "password" holds the name of
    // a setting, not a password.
    seed.accounts.push_back({account.at("phone").get<std::string>(),
                             valueOr<std::string>(account, "realName", ""),
                             account.at("password").get<std::string>()});
  }
  for (const auto& restaurant : document.value("restaurants", json::array())) {
    seed.restaurants.push_back(parseRestaurant(restaurant));
  }
  return seed;
}

std::optional<std::string> checkRestaurant(const Restaurant& restaurant,
                                           const std::set<std::string>& phones) {
  // Prefix of every message this returns, e.g. restaurant "Main": unknown table T9.
  const std::string where = "restaurant \"" + restaurant.name + "\": ";
  // Both sets are per restaurant: meal period keys need be unique only within one restaurant, and
  // table names across all its areas, since reservations name tables without their area.
  std::set<std::string> periods, tables;
  for (const auto& member : restaurant.staff) {
    if (!phones.contains(member.phone)) return where + "unknown account " + member.phone;
  }
  for (const auto& period : restaurant.mealPeriods) {
    if (!periods.insert(period.key).second)
      return where + "meal period key used twice: " + period.key;
  }
  for (const auto& area : restaurant.areas) {
    for (const auto& table : area.tables) {
      if (!tables.insert(table.name).second) return where + "table name used twice: " + table.name;
    }
  }
  // Reservations are checked only after all periods and tables are collected, so a reservation may
  // name a table of any area; checks run in order and the first failure is returned.
  for (const auto& reservation : restaurant.reservations) {
    if (reservation.tables.empty()) return where + "a reservation without tables";
    for (const auto& table : reservation.tables) {
      if (!tables.contains(table)) {
        std::string problem = where;
        problem.append("unknown table ").append(table);
        return problem;
      }
    }
    if (!periods.contains(reservation.mealPeriod)) {
      return where + "unknown meal period " + reservation.mealPeriod;
    }
    if (!phones.contains(reservation.createdBy))
      return where + "unknown account " + reservation.createdBy;
    if (!clock::isTimeOfDay(reservation.time))
      return where + "time is not HH:mm: " + reservation.time;
    if (!validation::isMobilePhone(reservation.customerPhone)) {
      return where + "not a mobile number: " + reservation.customerPhone;
    }
    // Both bounds are inclusive.
    if (reservation.partySize < validation::kMinPartySize ||
        reservation.partySize > validation::kMaxPartySize) {
      return where + "party size out of range";
    }
    if (!status::isKnown(reservation.status)) return where + "status must be 1 to 4";
  }
  return std::nullopt;
}

// Accounts are checked before restaurants because checkRestaurant needs the full set of account
// phones for staff and createdBy; nullopt means everything passed.
std::optional<std::string> check(const Seed& seed) {
  std::set<std::string> phones;
  for (const auto& account : seed.accounts) {
    if (!validation::isMobilePhone(account.phone)) return "not a mobile number: " + account.phone;
    if (!phones.insert(account.phone).second) return "account listed twice: " + account.phone;
    // This lets Seeder::passwordHash look the setting up with at() later.
    if (!seed.passwordSettings.contains(account.passwordSetting)) {
      return "account " + account.phone + " names an unknown password setting";
    }
  }
  for (const auto& restaurant : seed.restaurants) {
    if (auto problem = checkRestaurant(restaurant, phones)) return problem;
  }
  return std::nullopt;
}

}  // namespace

std::expected<Seed, std::string> load(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) return std::unexpected("cannot read seed file " + path.string());
  std::stringstream text;
  // The whole file is read into memory before parsing.
  text << file.rdbuf();
  try {
    Seed seed = parse(json::parse(text.str()));
    if (auto problem = check(seed))
      return std::unexpected("seed " + path.string() + ": " + *problem);
    return seed;
  } catch (const json::exception& error) {
    return std::unexpected("seed " + path.string() + ": " + error.what());
  }
}

Seeder::Seeder(Seed seed) : seed_(std::move(seed)) {}

std::expected<std::string, std::string> Seeder::passwordHash(const std::string& setting) {
  // The lock is held across the hashing too, so a concurrent caller waits and then finds the hash
  // in the cache instead of computing it again.
  std::lock_guard lock(mutex_);
  if (const auto found = hashes_.find(setting); found != hashes_.end()) return found->second;
  auto hash = crypto::hashPassword(seed_.passwordSettings.at(setting));
  // A failed hash is not cached, so the next call tries again.
  if (!hash) return std::unexpected("cannot hash a seed password (out of memory)");
  hashes_.emplace(setting, *hash);
  return *hash;
}

std::expected<void, std::string> Seeder::apply(db::Connection& connection) {
  // Maps each seed phone to its new staff row id; lastInsertId must be read right after each
  // insert, before anything else is inserted on the connection.
  std::map<std::string, std::int64_t> staffIds;
  for (const auto& account : seed_.accounts) {
    auto hash = passwordHash(account.passwordSetting);
    if (!hash) return std::unexpected(hash.error());
    connection.query("INSERT INTO staff (phone, password_hash, real_name) VALUES (?, ?, ?)")
        .bindAll(account.phone, *hash, account.realName)
        .run();
    staffIds[account.phone] = connection.lastInsertId();
  }

  // One timestamp is shared by every seeded reservation.
  const std::string createdAt = clock::nowTimestamp();
  // Counts each account's memberships so far across restaurants: an account listed in the first
  // and third restaurants gets sort_order 0 there and then 1.
  std::map<std::string, int> membershipCount;
  for (const auto& restaurant : seed_.restaurants) {
    connection.query("INSERT INTO restaurants (name) VALUES (?)").bindAll(restaurant.name).run();
    const std::int64_t restaurantId = connection.lastInsertId();

    for (const auto& member : restaurant.staff) {
      connection
          .query(
              "INSERT INTO staff_restaurants (staff_id, restaurant_id, role_name, sort_order) "
              "VALUES (?, ?, ?, ?)")
          .bindAll(staffIds.at(member.phone), restaurantId, member.roleName,
                   membershipCount[member.phone]++)
          .run();
      // Each default member overwrites the column, so for an account marked default in several
      // restaurants the last one applied wins.
      if (member.isDefault) {
        connection.query("UPDATE staff SET default_restaurant_id = ? WHERE id = ?")
            .bindAll(restaurantId, staffIds.at(member.phone))
            .run();
      }
    }

    // Period ids are kept per restaurant, so the same key in two restaurants maps to different
    // rows.
    std::map<std::string, std::int64_t> periodIds;
    for (const auto& period : restaurant.mealPeriods) {
      connection
          .query(
              "INSERT INTO meal_periods (restaurant_id, name, custom_name, is_visible, "
              "sort_order, is_default) VALUES (?, ?, ?, ?, ?, ?)")
          .bindAll(restaurantId, period.name, period.customName, period.visible, period.sortOrder,
                   period.isDefault)
          .run();
      periodIds[period.key] = connection.lastInsertId();
    }

    std::map<std::string, std::int64_t> tableIds;
    // Areas and tables get sort orders 0, 1, 2 and so on in seed order; tableOrder restarts at 0
    // in each area.
    int areaOrder = 0;
    for (const auto& area : restaurant.areas) {
      connection
          .query("INSERT INTO table_categories (restaurant_id, name, sort_order) VALUES (?, ?, ?)")
          .bindAll(restaurantId, area.name, areaOrder++)
          .run();
      const std::int64_t categoryId = connection.lastInsertId();
      int tableOrder = 0;
      for (const auto& table : area.tables) {
        connection
            .query(
                "INSERT INTO dining_tables (restaurant_id, category_id, name, capacity, "
                "sort_order) VALUES (?, ?, ?, ?, ?)")
            .bindAll(restaurantId, categoryId, table.name, table.capacity, tableOrder++)
            .run();
        tableIds[table.name] = connection.lastInsertId();
      }
    }

    for (const auto& reservation : restaurant.reservations) {
      std::vector<std::int64_t> reservedTables;
      reservedTables.reserve(reservation.tables.size());
      // at() finds every name here because checkRestaurant rejected unknown table names.
      for (const auto& table : reservation.tables) reservedTables.push_back(tableIds.at(table));
      // The offset counts from the day apply runs, e.g. 0 for that day and 1 for the next.
      const std::string date = clock::dateKeyFromToday(reservation.dayOffset);
      reservation_writer::write(connection, {.restaurantId = restaurantId,
                                             .mealPeriodId = periodIds.at(reservation.mealPeriod),
                                             .tableIds = reservedTables,
                                             .date = date,
                                             .time = reservation.time,
                                             .customerName = reservation.customerName,
                                             .customerPhone = reservation.customerPhone,
                                             .partySize = reservation.partySize,
                                             .notes = reservation.notes,
                                             .status = reservation.status,
                                             .createdBy = staffIds.at(reservation.createdBy),
                                             .createdAt = createdAt});
    }
  }
  // Success once every insert has run; the caller's transaction surrounds all of them.
  return {};
}

}  // namespace sevaro::seed
