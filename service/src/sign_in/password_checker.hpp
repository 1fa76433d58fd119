// Checks a sign-in password against its stored hash. A check takes a tenth
// of a second of one core and 64 MiB; the server runs sign-ins on threads of
// their own, of lower priority, so that checks never hold up the desk. A
// phone without an account is checked against a decoy hash of the same cost,
// so that the time of the answer does not tell which phones have accounts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sevaro::sign_in {

// True when the password matches the hash; without a hash the check costs
// the same and never matches.
bool passwordMatches(const std::optional<std::string>& storedHash, std::string_view password);

}  // namespace sevaro::sign_in
