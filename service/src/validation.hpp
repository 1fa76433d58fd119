// Value rules shared by the reservation calls, the profile call and the seed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sevaro::validation {

inline constexpr std::int64_t kMinPartySize = 1;
inline constexpr std::int64_t kMaxPartySize = 50;
inline constexpr std::size_t kMaxCustomerNameChars = 50;
inline constexpr std::size_t kMaxNotesChars = 200;
inline constexpr std::size_t kMaxRealNameChars = 20;
inline constexpr std::size_t kMaxTablesPerBooking = 50;

// Eleven digits beginning with 1 (a mainland mobile number).
bool isMobilePhone(std::string_view text);

// Number of code points of well-formed UTF-8.
std::size_t characterCount(std::string_view text);

// Without leading and trailing ASCII blanks.
std::string trimmed(std::string_view text);

}  // namespace sevaro::validation
