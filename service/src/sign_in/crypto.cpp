/*
 * Thin wrappers over libsodium that return std::string results, stripping the terminating NUL the
 * C functions write.
 */
#include "sign_in/crypto.hpp"

#include <sodium.h>

#include <vector>

namespace sevaro::crypto {

std::string randomHex(std::size_t byteCount) {
  std::vector<unsigned char> bytes(byteCount);
  randombytes_buf(bytes.data(), bytes.size());
  // sodium_bin2hex needs room for its NUL: 16 bytes take 33 chars, and pop_back leaves 32 hex
  // digits.
  std::string hex(byteCount * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  hex.pop_back();
  // Wipes the random bytes before the vector releases them.
  sodium_memzero(bytes.data(), bytes.size());
  return hex;
}

std::uint32_t randomBelow(std::uint32_t upperBound) { return randombytes_uniform(upperBound); }

std::string sha256Hex(std::string_view text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  std::string hex(sizeof digest * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest, sizeof digest);
  hex.pop_back();
  return hex;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  // The original variant, with + and / and padding.
  const auto variant = sodium_base64_VARIANT_ORIGINAL;
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  text.pop_back();  // the terminating NUL counted by the encoded length
  return text;
}

std::optional<std::string> hashPassword(std::string_view password) {
  char hash[crypto_pwhash_STRBYTES];
  // Any nonzero return gives nothing rather than a partial hash.
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::nullopt;
  }
  return std::string(hash);
}

bool verifyPassword(const std::string& hash, std::string_view password) {
  // c_str supplies the NUL-terminated string that crypto_pwhash_str_verify reads, while the
  // password is passed by pointer and length.
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace sevaro::crypto
