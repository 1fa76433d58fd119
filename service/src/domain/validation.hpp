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
inline constexpr std::size_t kMaxTablesPerReservation = 50;
// Reservations may be made from yesterday (a dialog opened before midnight)
// to two years ahead.
inline constexpr int kReservableDaysBefore = 1;
inline constexpr int kReservableDaysAhead = 730;

// Eleven digits beginning with 1 (a mainland mobile number).
bool isMobilePhone(std::string_view text);

// Number of code points of well-formed UTF-8.
std::size_t characterCount(std::string_view text);

// Without leading and trailing white space (every Unicode White_Space
// character, U+3000 included) and zero-width characters (U+200B to U+200D,
// U+2060, U+FEFF, U+180E).
std::string trimmed(std::string_view text);

// Without the bidirectional controls (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069), which can make a name show as another.
std::string withoutBidiControls(std::string_view text);

// True when the text holds a character that shows: not white space, not a
// control or format character, and none of the blanks that look like one
// (U+2800, U+3164, U+FFA0, U+115F, U+1160), variation selectors or tags.
bool hasVisibleCharacter(std::string_view text);

enum class LineBreaks { Refused, Allowed };

// True when the text holds a control character: U+0000 to U+001F, U+007F or
// U+0080 to U+009F. With LineBreaks::Allowed, tab, line feed and carriage
// return are not counted (multi-line remarks).
bool hasControlCharacter(std::string_view text, LineBreaks lineBreaks);

}  // namespace sevaro::validation
