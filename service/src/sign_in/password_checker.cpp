#include "sign_in/password_checker.hpp"

#include "sign_in/crypto.hpp"

namespace sevaro::sign_in {
namespace {

// The hash of 32 random bytes that were thrown away, made with the limits
// crypto::hashPassword uses; no password matches it.
constexpr const char* kDecoyHash =
    "$argon2id$v=19$m=65536,t=2,p=1$9s+RhatPtDEFe63l5OsMaQ$"
    "xFc39YKB39To5ZnMVcFLv6ceiEvusd0DvokMDWm42ow";

}  // namespace

bool passwordMatches(const std::optional<std::string>& storedHash, std::string_view password) {
  static const std::string decoy = kDecoyHash;
  return crypto::verifyPassword(storedHash ? *storedHash : decoy, password) &&
         storedHash.has_value();
}

}  // namespace sevaro::sign_in
