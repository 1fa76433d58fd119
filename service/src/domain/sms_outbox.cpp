/*
 * Stores guest messages in the sms_outbox table with the current local timestamp and lists them
 * back. Nothing in this code sends or deletes a row.
 */
#include "domain/sms_outbox.hpp"

#include "domain/clock.hpp"

namespace sevaro::sms_outbox {

void append(db::Connection& connection, const std::string& phone, const std::string& message) {
  connection.query("INSERT INTO sms_outbox (phone, message, created_at) VALUES (?, ?, ?)")
      .bindAll(phone, message, clock::nowTimestamp())
      .run();
}

nlohmann::json list(db::Connection& connection) {
  auto list = nlohmann::json::array();
  // Ordering by id gives insertion order.
  auto query = connection.query("SELECT phone, message, created_at FROM sms_outbox ORDER BY id");
  while (query.step()) {
    list.push_back(
        {{"phone", query.text(0)}, {"message", query.text(1)}, {"createdAt", query.text(2)}});
  }
  return list;
}

}  // namespace sevaro::sms_outbox
