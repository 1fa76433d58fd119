// The database layout and its migrations, tracked by SQLite's user_version.
#pragma once

#include "storage/database.hpp"

namespace sevaro::schema {

// Brings the database up to the newest layout, one migration per transaction.
void migrate(db::Connection& connection);

// True when no restaurant and no account exist yet (a fresh database).
bool isEmpty(db::Connection& connection);

// Deletes every row and restarts the id counters, inside the caller's transaction.
void clearAll(db::Connection& connection);

}  // namespace sevaro::schema
