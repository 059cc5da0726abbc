#pragma once
// The screen shapes the layout tests lay the game out at: 9:16, 9:19.5, 9:20, 3:4, 16:9 and a
// phone on its side (844x390), each bare and with a phone's insets.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/GameApp.h"
#include "platform/render/Viewport.h"

namespace upward::test {

// A screen shape, with a phone's insets (pixels: top, bottom, left, right) or none.
struct ScreenSize {
  int w;
  int h;
  int insets[4] = {0, 0, 0, 0};
  SafeArea safeArea() const {
    return SafeArea::FromPixels(insets[0], insets[1], insets[2], insets[3], w, h);
  }
  bool hasInsets() const { return insets[0] + insets[1] + insets[2] + insets[3] > 0; }
  // A launch at this shape and safe area; drawn when asked, for what is placed through the view
  // the renderer frames the world with.
  std::function<void(GameConfig&)> Launch(bool draw) const {
    return [shape = *this, draw](GameConfig& c) {
      c.screenWidth = shape.w;
      c.screenHeight = shape.h;
      c.safeArea = shape.safeArea();
      c.draw = draw;
    };
  }
};

inline std::string SizeName(const testing::TestParamInfo<ScreenSize>& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h) +
         (info.param.hasInsets() ? "_insets" : "");
}

// 9:16, 9:19.5, 9:20, 3:4, 16:9 and 844x390, each bare and with a notch, rounded corners and a
// system bar.
inline const ScreenSize SHAPES[] = {
    {540, 960},
    {1080, 2340},
    {1080, 2400},
    {1536, 2048},
    {1920, 1080},
    {844, 390},
    {540, 960, {40, 24, 12, 12}},
    {1080, 2340, {110, 60, 30, 30}},
    {1080, 2400, {96, 48, 0, 0}},
    {1536, 2048, {60, 40, 40, 40}},
    {1920, 1080, {0, 0, 90, 90}},
    {844, 390, {0, 21, 47, 47}},
};

}  // namespace upward::test
