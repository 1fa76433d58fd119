// A 5 x 7 bitmap font of the digits and upper-case Latin letters, used to
// draw captcha pictures without any font files.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sevaro::captcha {

inline constexpr int kGlyphColumns = 5;
inline constexpr int kGlyphRows = 7;

// One string per row, '#' for a set pixel.
using Glyph = std::array<std::string_view, kGlyphRows>;

// The glyph of an upper-case letter or digit; nothing for other characters.
std::optional<Glyph> glyphFor(char character);

}  // namespace sevaro::captcha
