/*
 * Works out in whole pixels where the picture goes on a screen: a centred rectangle of a fixed
 * aspect, or the safe area left by the insets with a portrait column inside it. Insets travel as
 * fractions of the screen's sides, so FromPixels turns pixels into fractions and ShapeScreen turns
 * them back for the size it is given.
 */
#include "platform/render/Viewport.h"

#include <algorithm>
#include <cmath>

namespace upward {

Viewport FitAspect(int screenWidth, int screenHeight, float aspect) {
  Viewport v;
  // Written as a negation so that a NaN aspect is refused along with zero and negative ones.
  if (screenWidth <= 0 || screenHeight <= 0 || !(aspect > 0.0f)) return v;
  const float screenAspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
  // A wider screen keeps its full height and gets bars at the sides: 1920x1080 at aspect 0.5625
  // gives a width of 607.5, rounded to 608, and x = 656.
  if (screenAspect > aspect) {
    v.h = screenHeight;
    v.w = static_cast<int>(std::lround(static_cast<float>(screenHeight) * aspect));
  } else {
    v.w = screenWidth;
    v.h = static_cast<int>(std::lround(static_cast<float>(screenWidth) / aspect));
  }
  if (v.w < 1) v.w = 1;
  if (v.h < 1) v.h = 1;
  v.x = (screenWidth - v.w) / 2;
  v.y = (screenHeight - v.h) / 2;
  return v;
}

}  // namespace upward

namespace upward {
namespace {
float Fraction(int inset, int side) {
  if (side <= 0 || inset <= 0) return 0.0f;
  // The 0.45 cap means two opposite insets together leave at least about a tenth of the side.
  return std::min(0.45f, static_cast<float>(inset) / static_cast<float>(side));
}
}  // namespace

SafeArea SafeArea::FromPixels(int top, int bottom, int left, int right, int screenWidth,
                              int screenHeight) {
  return {Fraction(top, screenHeight), Fraction(bottom, screenHeight), Fraction(left, screenWidth),
          Fraction(right, screenWidth)};
}

ScreenShape ShapeScreen(int screenWidth, int screenHeight, const SafeArea& insets) {
  ScreenShape s;
  s.width = std::max(1, screenWidth);
  s.height = std::max(1, screenHeight);
  auto px = [](float fraction, int side) {
    // Clamped again because a SafeArea may hold fractions that did not come through FromPixels.
    return static_cast<int>(
        std::lround(std::clamp(fraction, 0.0f, 0.45f) * static_cast<float>(side)));
  };
  const int top = px(insets.top, s.height);
  const int bottom = px(insets.bottom, s.height);
  const int left = px(insets.left, s.width);
  const int right = px(insets.right, s.width);
  s.safe = {left, top, std::max(1, s.width - left - right), std::max(1, s.height - top - bottom)};
  s.column = s.safe;
  const int portraitWidth =
      std::max(1, static_cast<int>(std::lround(static_cast<float>(s.safe.h) * PORTRAIT_ASPECT)));
  // The column is centred in the safe area, not the screen, so uneven side insets shift it. A safe
  // area no wider than this is used whole.
  if (portraitWidth < s.safe.w) {
    s.column.w = portraitWidth;
    s.column.x = s.safe.x + (s.safe.w - portraitWidth) / 2;
  }
  s.referenceScale = static_cast<float>(s.column.w) / REFERENCE_WIDTH;
  s.wide = static_cast<float>(s.safe.w) >= WIDE_LAYOUT_ASPECT * static_cast<float>(s.safe.h);
  return s;
}

}  // namespace upward
