/*
 * Wraps SQLite's C API in owning C++ types. A Connection opens the file in WAL mode and caches one
 * prepared statement per SQL text. query hands out a Query over the cached statement, which binds,
 * steps and reads columns and resets the statement when it is destroyed. Transaction brackets work
 * in BEGIN and COMMIT and rolls back on destruction; write transactions first take the mutex the
 * pool shares among its connections. ConnectionPool opens a fixed number of connections and lends
 * them through Lease, which hands its connection back when destroyed.
 */
#include "storage/database.hpp"

#include <cstdio>

namespace sevaro::db {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// A null connection means SQLite could not allocate one, so there is no message to read from it.
[[noreturn]] void fail(sqlite3* connection, const std::string& what) {
  throw Error(what + ": " + (connection ? sqlite3_errmsg(connection) : "out of memory"));
}

}  // namespace

Query::Query(sqlite3_stmt* statement, sqlite3* connection)
    : statement_(statement), connection_(connection) {}

// Resetting and clearing the bindings returns the cached statement to a fresh state; without this,
// the next query of the same SQL would find it mid-run with stale parameters.
Query::~Query() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

Query& Query::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) fail(connection_, "bind");
  return *this;
}

Query& Query::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the string_view only has to live until this
  // call returns.
  if (sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK) {
    fail(connection_, "bind");
  }
  return *this;
}

Query& Query::bind(int index, Null) {
  if (sqlite3_bind_null(statement_, index) != SQLITE_OK) fail(connection_, "bind");
  return *this;
}

bool Query::step() {
  const int status = sqlite3_step(statement_);
  if (status == SQLITE_ROW) return true;
  if (status == SQLITE_DONE) return false;
  // The extended code tells a UNIQUE failure apart from other constraint failures, so callers can
  // catch UniqueViolation for a taken key while anything else arrives as Error.
  if (sqlite3_extended_errcode(connection_) == SQLITE_CONSTRAINT_UNIQUE) {
    throw UniqueViolation(std::string("step: ") + sqlite3_errmsg(connection_));
  }
  fail(connection_, "step");
}

void Query::run() {
  while (step()) {
  }
}

bool Query::isNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Query::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string Query::text(int column) const {
  const auto* data = sqlite3_column_text(statement_, column);
  // The byte count is read after the text so it measures the text form; a NULL column gives a null
  // pointer and so an empty string.
  const int size = sqlite3_column_bytes(statement_, column);
  return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size))
              : std::string();
}

std::optional<std::int64_t> Query::optionalInteger(int column) const {
  if (isNull(column)) return std::nullopt;
  return integer(column);
}

Connection Connection::open(const std::filesystem::path& path) {
  sqlite3* handle = nullptr;
  const int status =
      sqlite3_open_v2(path.c_str(), &handle,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection connection(handle);  // owns the handle even when opening failed
  if (status != SQLITE_OK) fail(handle, "cannot open database " + path.string());
  // A statement waits up to 5 s for another connection's lock before it fails as busy.
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  connection.execute(
      "PRAGMA journal_mode = WAL;"
      "PRAGMA synchronous = NORMAL;"
      "PRAGMA foreign_keys = ON;");
  return connection;
}

Connection::Connection(sqlite3* handle) : handle_(handle) {}

Connection::Connection(Connection&& other) noexcept
    : handle_(other.handle_), writers_(other.writers_), statements_(std::move(other.statements_)) {
  // The moved-from object must not close the handle it gave away.
  other.handle_ = nullptr;
}

Connection::~Connection() {
  statements_.clear();  // statements must be finalized before the connection closes
  if (handle_) sqlite3_close(handle_);
}

void Connection::execute(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw Error("execute: " + text);
  }
}

Query Connection::query(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    sqlite3_stmt* statement = nullptr;
    // When prepare fails, nothing is cached and the same SQL is prepared again on its next use.
    if (sqlite3_prepare_v3(handle_, sql.c_str(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement);
      fail(handle_, "prepare");
    }
    found = statements_.emplace(sql, statement).first;
  }
  return Query(found->second.get(), handle_);
}

std::int64_t Connection::lastInsertId() const { return sqlite3_last_insert_rowid(handle_); }

int Connection::changes() const { return sqlite3_changes(handle_); }

Transaction::Transaction(Connection& connection, TransactionMode mode) : connection_(connection) {
  // The in-process writer mutex is taken before BEGIN IMMEDIATE, so only one pooled connection
  // asks SQLite for the write lock at a time; a read transaction takes neither lock.
  if (mode == TransactionMode::Write && connection_.writerLock()) {
    writer_ = std::unique_lock(*connection_.writerLock());
  }
  connection_.execute(mode == TransactionMode::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  // There is nothing to undo after commit, or once SQLite has already rolled back after a failed
  // statement. A rollback error is printed rather than thrown, because this runs in a destructor,
  // possibly during unwinding.
  if (!open_ || !connection_.inTransaction()) return;
  try {
    connection_.execute("ROLLBACK");
  } catch (const Error& error) {
    std::fprintf(stderr, "sevaro-service: a transaction could not be rolled back: %s\n",
                 error.what());
  }
}

void Transaction::commit() {
  // If COMMIT throws, open_ stays true and the destructor rolls back; the writer lock is then
  // released when writer_ is destroyed, after that rollback.
  connection_.execute("COMMIT");
  open_ = false;
  if (writer_.owns_lock()) writer_.unlock();
}

ConnectionPool::ConnectionPool(const std::filesystem::path& path, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    idle_.push_back(std::make_unique<Connection>(Connection::open(path)));
    idle_.back()->shareWriterLock(writers_);
  }
}

ConnectionPool::Lease ConnectionPool::acquire() {
  std::unique_lock lock(mutex_);
  // Blocks until a connection is given back. Connections are taken from the back, so the one
  // returned last is reused first.
  available_.wait(lock, [this] { return !idle_.empty(); });
  auto connection = std::move(idle_.back());
  idle_.pop_back();
  return Lease(*this, std::move(connection));
}

void ConnectionPool::giveBack(std::unique_ptr<Connection> connection) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
  }
  // Notifying after the mutex is released lets the woken waiter take it at once.
  available_.notify_one();
}

ConnectionPool::Lease::Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
    : pool_(pool), connection_(std::move(connection)) {}

ConnectionPool::Lease::~Lease() { pool_.giveBack(std::move(connection_)); }

}  // namespace sevaro::db
