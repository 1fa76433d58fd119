// Randomness, digests and encodings from libsodium. sodium_init() must have
// succeeded (main does it) before any of these is called.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sevaro::crypto {

// `byteCount` random bytes as lower-case hex.
std::string randomHex(std::size_t byteCount);

// A uniformly random number in [0, upperBound).
std::uint32_t randomBelow(std::uint32_t upperBound);

std::string sha256Hex(std::string_view text);

std::string base64(std::span<const std::uint8_t> bytes);

// crypto_pwhash_str with the interactive limits; nothing when out of memory.
std::optional<std::string> hashPassword(std::string_view password);
bool verifyPassword(const std::string& hash, std::string_view password);

}  // namespace sevaro::crypto
