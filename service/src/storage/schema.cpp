/*
 * Creates, upgrades and empties the database layout. migrate applies the kMigrations entries past
 * the version stored in SQLite's user_version, one write transaction per step. isEmpty tells a
 * fresh database from one in use. clearAll deletes every row in an order the foreign keys accept
 * and resets the AUTOINCREMENT counters.
 */
#include "storage/schema.hpp"

#include <array>
#include <string>

namespace sevaro::schema {
namespace {

// Each entry moves the database from version N to N + 1. Never edit one that
// has shipped; append a new one instead.
constexpr std::array kMigrations = {
    R"sql(
CREATE TABLE restaurants (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL
);
CREATE TABLE staff (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  phone TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  real_name TEXT NOT NULL DEFAULT '',
  default_restaurant_id INTEGER REFERENCES restaurants(id)
);
CREATE TABLE staff_restaurants (
  staff_id INTEGER NOT NULL REFERENCES staff(id),
  restaurant_id INTEGER NOT NULL REFERENCES restaurants(id),
  role_name TEXT NOT NULL,
  sort_order INTEGER NOT NULL,
  PRIMARY KEY (staff_id, restaurant_id)
);
CREATE TABLE meal_periods (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  restaurant_id INTEGER NOT NULL REFERENCES restaurants(id),
  name TEXT NOT NULL,
  custom_name TEXT NOT NULL DEFAULT '',
  is_visible INTEGER NOT NULL DEFAULT 1,
  sort_order INTEGER,
  is_default INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE table_categories (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  restaurant_id INTEGER NOT NULL REFERENCES restaurants(id),
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL
);
CREATE TABLE dining_tables (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  restaurant_id INTEGER NOT NULL REFERENCES restaurants(id),
  category_id INTEGER NOT NULL REFERENCES table_categories(id),
  name TEXT NOT NULL,
  capacity INTEGER,
  sort_order INTEGER NOT NULL
);
CREATE INDEX dining_tables_by_restaurant ON dining_tables(restaurant_id, category_id);
CREATE TABLE booking_groups (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  created_at TEXT NOT NULL
);
CREATE TABLE reservations (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  booking_group_id INTEGER NOT NULL REFERENCES booking_groups(id),
  restaurant_id INTEGER NOT NULL REFERENCES restaurants(id),
  table_id INTEGER NOT NULL REFERENCES dining_tables(id),
  meal_period_id INTEGER NOT NULL REFERENCES meal_periods(id),
  reservation_date TEXT NOT NULL,
  reservation_time TEXT NOT NULL,
  customer_name TEXT NOT NULL,
  customer_phone TEXT NOT NULL,
  party_size INTEGER NOT NULL CHECK (party_size BETWEEN 1 AND 50),
  notes TEXT NOT NULL DEFAULT '',
  status INTEGER NOT NULL CHECK (status BETWEEN 1 AND 4),
  created_by INTEGER REFERENCES staff(id),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
-- A table holds at most one booked or seated reservation per date and meal period.
CREATE UNIQUE INDEX reservations_one_active_per_table
  ON reservations(table_id, reservation_date, meal_period_id) WHERE status IN (1, 2);
CREATE INDEX reservations_by_day ON reservations(restaurant_id, reservation_date, meal_period_id);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  staff_id INTEGER NOT NULL REFERENCES staff(id),
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE sms_outbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  phone TEXT NOT NULL,
  message TEXT NOT NULL,
  created_at TEXT NOT NULL
);
)sql",
};

// Child tables first so that foreign keys hold at every step.
constexpr std::array kTablesInDeleteOrder = {
    "sessions",         "sms_outbox",   "reservations",      "booking_groups", "dining_tables",
    "table_categories", "meal_periods", "staff_restaurants", "staff",          "restaurants",
};

}  // namespace

void migrate(db::Connection& connection) {
  // A database that has never been migrated reads user_version 0, so every entry runs.
  std::int64_t version = 0;
  {
    // The block ends this Query, which resets its statement before the first migration's
    // transaction begins.
    auto query = connection.query("PRAGMA user_version");
    if (query.step()) version = query.integer(0);
  }
  // Starts at the stored version: at version 0 with one entry, entry 0 runs and 1 is stored; a
  // database already at 1 or beyond runs nothing.
  for (auto next = static_cast<std::size_t>(version); next < kMigrations.size(); ++next) {
    db::Transaction transaction(connection, db::TransactionMode::Write);
    connection.execute(kMigrations[next]);
    // The version is written in the same transaction as its migration. A failed step therefore
    // leaves both the tables and the version as they were, and the next call to migrate retries it
    // from the same point.
    connection.execute("PRAGMA user_version = " + std::to_string(next + 1));
    transaction.commit();
  }
}

bool isEmpty(db::Connection& connection) {
  // The query always yields one row, 1 or 0. It is 1 only when staff and restaurants are both
  // empty, so a database with restaurants but no staff does not count as empty.
  auto query = connection.query(
      "SELECT NOT EXISTS (SELECT 1 FROM staff) AND NOT EXISTS (SELECT 1 FROM restaurants)");
  query.step();
  return query.integer(0) != 0;
}

void clearAll(db::Connection& connection) {
  // Because foreign keys are on, deleting a parent first would fail while child rows still
  // reference it.
  for (const char* table : kTablesInDeleteOrder) {
    connection.execute(std::string("DELETE FROM ") + table);
  }
  // sqlite_sequence holds the last id of each AUTOINCREMENT table, so emptying it along with the
  // tables makes the next rows start again from id 1.
  connection.execute("DELETE FROM sqlite_sequence");
}

}  // namespace sevaro::schema
