// Session tokens: random, handed out once, stored only as SHA-256 digests,
// valid for seven days unless revoked by signing out.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/database.hpp"

namespace sevaro::sessions {

inline constexpr std::chrono::hours kTokenLifetime{24 * 7};
inline constexpr std::size_t kTokenBytes = 32;

// A new token for the staff member; only its digest is stored.
std::string create(db::Connection& connection, std::int64_t staffId);

// The staff member of a token that exists, has not expired and was not revoked.
std::optional<std::int64_t> staffOf(db::Connection& connection, std::string_view token);

// Marks a valid token revoked; false when it was not valid.
bool revoke(db::Connection& connection, std::string_view token);

// The token of an "Authorization: Bearer <token>" header value.
std::optional<std::string> bearerToken(std::string_view authorization);

}  // namespace sevaro::sessions
