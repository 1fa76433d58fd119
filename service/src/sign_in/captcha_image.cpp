/*
 * Renders a captcha onto an RGB canvas in three passes: a light gradient with grey dots, then each
 * character's glyph in an equal-width slot with random offset, slant and ink, then noise lines
 * over everything. Every paint goes through Canvas::blend, and all randomness comes from
 * crypto::randomBelow.
 */
#include "sign_in/captcha_image.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "sign_in/captcha_font.hpp"
#include "sign_in/crypto.hpp"

namespace sevaro::captcha {
namespace {

constexpr int kFontPixelPx = 6;
constexpr int kGlyphWidthPx = kGlyphColumns * kFontPixelPx;
constexpr int kGlyphHeightPx = kGlyphRows * kFontPixelPx;
constexpr int kMarginPx = 14;
constexpr int kSamplesPerAxis = 3;
constexpr int kNoiseDots = 260;
constexpr int kNoiseLines = 4;

struct Colour {
  double r, g, b;
};

constexpr std::array<Colour, 5> kInkColours = {{
    {34, 60, 120},
    {150, 40, 40},
    {30, 110, 70},
    {110, 50, 140},
    {60, 60, 60},
}};

class Canvas {
 public:
  Canvas() : image_{kImageWidthPx, kImageHeightPx, {}} {
    // Three bytes per pixel, row-major RGB. They start at zero, but paintBackground overwrites
    // each one at full alpha.
    image_.pixels.resize(static_cast<std::size_t>(kImageWidthPx) * kImageHeightPx * 3);
  }

  void blend(int x, int y, Colour colour, double alpha) {
    // Out-of-range coordinates are dropped, so the glyph and line painters may run past the edges,
    // and alpha is clamped to at most 1.
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height || alpha <= 0) return;
    alpha = std::min(alpha, 1.0);
    auto* pixel = &image_.pixels[(static_cast<std::size_t>(y) * image_.width + x) * 3];
    const double channels[3] = {colour.r, colour.g, colour.b};
    for (int i = 0; i < 3; ++i) {
      pixel[i] =
          static_cast<std::uint8_t>(std::lround(pixel[i] * (1 - alpha) + channels[i] * alpha));
    }
  }

  png::RgbImage take() { return std::move(image_); }

 private:
  png::RgbImage image_;
};

double randomBetween(double low, double high) {
  // Draws from 10000 evenly spaced values, so the result lies in [low, high) in steps of (high -
  // low) / 10000.
  constexpr std::uint32_t kSteps = 10000;
  return low + (high - low) * crypto::randomBelow(kSteps) / static_cast<double>(kSteps);
}

void paintBackground(Canvas& canvas) {
  for (int y = 0; y < kImageHeightPx; ++y) {
    for (int x = 0; x < kImageWidthPx; ++x) {
      const double t = static_cast<double>(x) / kImageWidthPx;
      canvas.blend(x, y, {247 + 8 * t, 248 - 5 * t, 250 - 15 * t}, 1.0);
    }
  }
  for (int i = 0; i < kNoiseDots; ++i) {
    const int x = static_cast<int>(crypto::randomBelow(kImageWidthPx));
    const int y = static_cast<int>(crypto::randomBelow(kImageHeightPx));
    canvas.blend(x, y, {150, 155, 165}, randomBetween(0.3, 0.7));
  }
}

// Draws one glyph with its top-left corner at (left, top), slanted by `shear`
// (horizontal shift per pixel below the glyph's middle), anti-aliased by supersampling.
void paintGlyph(Canvas& canvas, const Glyph& glyph, double left, double top, double shear,
                Colour ink) {
  const double middle = top + kGlyphHeightPx / 2.0;
  // A horizontal margin that covers the slant: with shear 0.22, ceil(0.22 * 42 / 2) + 1 = 6 pixels
  // on each side.
  const int slack = static_cast<int>(std::ceil(std::abs(shear) * kGlyphHeightPx / 2.0)) + 1;
  for (int y = static_cast<int>(top) - 1; y <= static_cast<int>(top) + kGlyphHeightPx + 1; ++y) {
    for (int x = static_cast<int>(left) - slack;
         x <= static_cast<int>(left) + kGlyphWidthPx + slack; ++x) {
      int covered = 0;
      for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
        for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
          const double py = y + (sy + 0.5) / kSamplesPerAxis;
          // Maps the sample back into unslanted glyph space by undoing the shear relative to the
          // middle row. With 9 samples per pixel, coverage comes in ninths.
          const double px = x + (sx + 0.5) / kSamplesPerAxis - shear * (py - middle);
          const int column = static_cast<int>(std::floor((px - left) / kFontPixelPx));
          const int row = static_cast<int>(std::floor((py - top) / kFontPixelPx));
          if (column >= 0 && column < kGlyphColumns && row >= 0 && row < kGlyphRows &&
              glyph[row][column] == '#') {
            ++covered;
          }
        }
      }
      canvas.blend(x, y, ink, covered / static_cast<double>(kSamplesPerAxis * kSamplesPerAxis));
    }
  }
}

void paintLine(Canvas& canvas, double x0, double y0, double x1, double y1, double width,
               Colour colour) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double lengthSquared = dx * dx + dy * dy;
  for (int y = 0; y < kImageHeightPx; ++y) {
    for (int x = 0; x < kImageWidthPx; ++x) {
      // Projects the pixel onto the segment, clamping t so that points past the ends measure to
      // the nearest endpoint. lengthSquared is never zero, because draw picks x0 below 0.3 of the
      // width and x1 at or above 0.7 of it.
      const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / lengthSquared, 0.0, 1.0);
      const double distance = std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
      // Full strength within half the width, fading over one pixel at the edge, and capped at 0.75
      // opacity.
      canvas.blend(x, y, colour, std::clamp(width / 2 - distance + 0.5, 0.0, 1.0) * 0.75);
    }
  }
}

}  // namespace

png::RgbImage draw(std::string_view code) {
  Canvas canvas;
  paintBackground(canvas);

  // For a 4-character code, (192 - 28) / 4 = 41 px per slot. The 30 px glyph is centred with 5.5
  // px on each side, then shifted by up to 3 px.
  const double slotWidth = (kImageWidthPx - 2.0 * kMarginPx) / static_cast<double>(code.size());
  for (std::size_t i = 0; i < code.size(); ++i) {
    const auto glyph = glyphFor(code[i]);
    if (!glyph) continue;
    const double left =
        kMarginPx + slotWidth * i + (slotWidth - kGlyphWidthPx) / 2 + randomBetween(-3, 3);
    // (88 - 42) / 2 = 23, plus up to 9 either way, keeps the glyph roughly between rows 14 and 74.
    const double top = (kImageHeightPx - kGlyphHeightPx) / 2.0 + randomBetween(-9, 9);
    const Colour ink = kInkColours[crypto::randomBelow(kInkColours.size())];
    paintGlyph(canvas, *glyph, left, top, randomBetween(-0.22, 0.22), ink);
  }

  for (int i = 0; i < kNoiseLines; ++i) {
    const Colour colour{randomBetween(90, 190), randomBetween(90, 190), randomBetween(90, 190)};
    paintLine(canvas, randomBetween(0, kImageWidthPx * 0.3), randomBetween(0, kImageHeightPx),
              randomBetween(kImageWidthPx * 0.7, kImageWidthPx), randomBetween(0, kImageHeightPx),
              randomBetween(1.2, 2.2), colour);
  }
  return canvas.take();
}

}  // namespace sevaro::captcha
