/*
 * Issues, looks up and revokes sign-in tokens kept in the sessions table. create returns the only
 * copy of a random token, while the table keeps its SHA-256 digest. staffOf and revoke hash what
 * the client sends and match on that digest, and count a token only while it is unrevoked and
 * unexpired at the current clock. bearerToken pulls the token out of an Authorization header value
 * before it reaches them.
 */
#include "sign_in/sessions.hpp"

#include <cctype>

#include "domain/clock.hpp"
#include "sign_in/crypto.hpp"

namespace sevaro::sessions {

std::string create(db::Connection& connection, std::int64_t staffId) {
  const std::int64_t now = clock::nowUnixSeconds();
  // Rows past their expiry are removed on each create, so the table does not keep every token ever
  // issued.
  connection.query("DELETE FROM sessions WHERE expires_at <= ?").bindAll(now).run();
  std::string token = crypto::randomHex(kTokenBytes);
  // Seven days is 604800 seconds, added to the Unix time the row is created.
  const auto lifetime = std::chrono::duration_cast<std::chrono::seconds>(kTokenLifetime).count();
  connection
      .query(
          "INSERT INTO sessions (token_hash, staff_id, created_at, expires_at) VALUES (?, ?, ?, ?)")
      .bindAll(crypto::sha256Hex(token), staffId, now, now + lifetime)
      .run();
  return token;
}

std::optional<std::int64_t> staffOf(db::Connection& connection, std::string_view token) {
  auto query = connection.query(
      "SELECT staff_id FROM sessions WHERE token_hash = ? AND revoked = 0 AND expires_at > ?");
  query.bindAll(crypto::sha256Hex(token), clock::nowUnixSeconds());
  if (!query.step()) return std::nullopt;
  return query.integer(0);
}

bool revoke(db::Connection& connection, std::string_view token) {
  connection
      .query(
          "UPDATE sessions SET revoked = 1 WHERE token_hash = ? AND revoked = 0 AND expires_at > ?")
      .bindAll(crypto::sha256Hex(token), clock::nowUnixSeconds())
      .run();
  // changes() counts the rows the UPDATE touched: zero when the token is unknown, expired or
  // already revoked.
  return connection.changes() > 0;
}

std::optional<std::string> bearerToken(std::string_view authorization) {
  constexpr std::string_view kScheme = "Bearer ";
  // A value no longer than the scheme cannot hold a token, so "Bearer " alone is refused here.
  if (authorization.size() <= kScheme.size()) return std::nullopt;
  // The scheme name is case-insensitive.
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(authorization[i])) !=
        std::tolower(static_cast<unsigned char>(kScheme[i]))) {
      return std::nullopt;
    }
  }
  // Surrounding spaces are trimmed, so "bearer   abc " yields "abc"; a value of only spaces is
  // refused below.
  auto token = authorization.substr(kScheme.size());
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

}  // namespace sevaro::sessions
