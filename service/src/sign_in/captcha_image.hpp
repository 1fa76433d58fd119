// Draws a captcha code as a picture a person can read: the characters of
// the built-in font, slanted and shifted a little, over light noise.
#pragma once

#include <string_view>

#include "sign_in/png.hpp"

namespace sevaro::captcha {

// Twice the 96 x 44 slot of the sign-in form, so it stays sharp on HiDPI screens.
inline constexpr int kImageWidthPx = 192;
inline constexpr int kImageHeightPx = 88;

// Every character of `code` must have a glyph (see glyphFor).
png::RgbImage draw(std::string_view code);

}  // namespace sevaro::captcha
