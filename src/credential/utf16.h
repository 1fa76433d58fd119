#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "credential/secure_bytes.h"

namespace sevaro::credential {

enum class Utf16Error { InvalidUtf8, OddLength, InvalidUtf16 };

// UTF-8 text to UTF-16 little-endian code units, without terminator.
std::expected<SecureBytes, Utf16Error> encodeUtf16Le(std::string_view utf8);

// UTF-16 little-endian code units to UTF-8; odd sizes and unpaired surrogates are refused.
std::expected<std::string, Utf16Error> decodeUtf16Le(std::span<const std::uint8_t> bytes);

}  // namespace sevaro::credential
