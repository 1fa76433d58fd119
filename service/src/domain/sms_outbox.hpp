// Text messages the guests would receive. Nothing is sent: the messages are
// kept in a table so that people and tests can read them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "storage/database.hpp"

namespace sevaro::sms_outbox {

void append(db::Connection& connection, const std::string& phone, const std::string& message);

// [{phone, message, createdAt}], oldest first.
nlohmann::json list(db::Connection& connection);

}  // namespace sevaro::sms_outbox
