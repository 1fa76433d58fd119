// Thin RAII layer over SQLite: connections with cached prepared statements,
// bound-parameter queries, transactions and a small connection pool.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sevaro::db {

// An SQLite failure the request cannot recover from (disk, corruption, a
// broken statement). Requests roll back and answer 500 when they see one.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A write that would break a UNIQUE constraint: another row already holds the key.
class UniqueViolation : public Error {
 public:
  using Error::Error;
};

struct Null {};

class Connection;

// One use of a cached prepared statement. Binds by position (1-based as in
// SQL), steps through rows and resets the statement when it goes away.
class Query {
 public:
  Query(sqlite3_stmt* statement, sqlite3* connection);
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query();

  Query& bind(int index, std::int64_t value);
  Query& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Query& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
  Query& bind(int index, std::string_view value);
  Query& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Query& bind(int index, Null);
  template <typename T>
  Query& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, Null{});
  }

  // Binds every argument in order, starting at position 1.
  template <typename... Args>
  Query& bindAll(const Args&... args) {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }

  // Advances to the next row; false when there are no more.
  bool step();
  // Runs a statement that returns no rows.
  void run();

  bool isNull(int column) const;
  std::int64_t integer(int column) const;
  std::string text(int column) const;
  std::optional<std::int64_t> optionalInteger(int column) const;

 private:
  sqlite3_stmt* statement_;
  sqlite3* connection_;
};

class Connection {
 public:
  static Connection open(const std::filesystem::path& path);
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&&) = delete;
  Connection(const Connection&) = delete;
  ~Connection();

  // Write transactions of every connection that shares `writers` take it
  // first, so that writers of this process queue here in order instead of
  // polling SQLite's lock.
  void shareWriterLock(std::mutex& writers) { writers_ = &writers; }
  std::mutex* writerLock() const { return writers_; }

  // Runs one or more statements without parameters (schema, pragmas).
  void execute(const std::string& sql);
  // A query over a statement prepared once per connection and reused.
  Query query(const std::string& sql);
  std::int64_t lastInsertId() const;
  int changes() const;
  // False once SQLite has ended a transaction on its own (a failed statement
  // may roll it back).
  bool inTransaction() const { return sqlite3_get_autocommit(handle_) == 0; }

 private:
  explicit Connection(sqlite3* handle);
  struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  sqlite3* handle_;
  std::mutex* writers_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<sqlite3_stmt, StatementDeleter>> statements_;
};

enum class TransactionMode {
  Read,   // deferred: readers never wait for each other
  Write,  // immediate: takes the write lock up front so checks and writes cannot interleave
};

// Rolls back unless committed. A write transaction holds the connection's
// writer lock (when it shares one) until it ends.
class Transaction {
 public:
  Transaction(Connection& connection, TransactionMode mode);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  std::unique_lock<std::mutex> writer_;
  Connection& connection_;
  bool open_ = true;
};

// A fixed set of connections to one database file, handed out one request at
// a time, whose write transactions take turns on one writer lock. The lease
// gives the connection back when it goes away.
class ConnectionPool {
 public:
  ConnectionPool(const std::filesystem::path& path, std::size_t size);

  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection);
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();
    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_.get(); }

   private:
    ConnectionPool& pool_;
    std::unique_ptr<Connection> connection_;
  };

  Lease acquire();

 private:
  void giveBack(std::unique_ptr<Connection> connection);
  std::mutex writers_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace sevaro::db
