#pragma once
// How a screen of any shape is shared out: the safe area (the screen less a phone's notch,
// rounded corners or system bars), and inside it the portrait column the interface and the play
// field are composed in. The column is the whole safe area on tall screens and a centred strip of
// the portrait aspect on wide ones; the world is drawn over the whole screen either way.
namespace upward {

// The aspect (width / height) the game is composed for.
constexpr float PORTRAIT_ASPECT = 9.0f / 16.0f;
// The interface's reference size in canvas units; bands kept clear are given in these units.
constexpr float REFERENCE_WIDTH = 1080.0f;
constexpr float REFERENCE_HEIGHT = 1920.0f;
// A safe area at least this many times as wide as it is high is a landscape screen: a phone on
// its side, a wide window. Its portrait column would be a fifth of the screen's width and its
// buttons too small for a finger (a 390-pixel-high phone's pause button would be 23 pixels), so
// the interface is laid out across the whole safe area instead, this many canvas units high.
constexpr float WIDE_LAYOUT_ASPECT = 1.7f;
constexpr float WIDE_LAYOUT_HEIGHT = 960.0f;

// A rectangle of whole pixels, top-left origin, y down (SDL's convention).
struct Viewport {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Viewport&) const = default;
};

// The centred rectangle of the given aspect that fills as much of a screen as it can.
Viewport FitAspect(int screenWidth, int screenHeight, float aspect = PORTRAIT_ASPECT);

// A screen's insets as fractions of its width (left, right) and height (top, bottom), so that
// they hold for the window's pixels and the renderer's alike.
struct SafeArea {
  float top = 0.0f;
  float bottom = 0.0f;
  float left = 0.0f;
  float right = 0.0f;
  bool operator==(const SafeArea&) const = default;

  // Insets given in pixels of a screen of the given size; each is kept under 45 % of its side,
  // so that something is always left.
  static SafeArea FromPixels(int top, int bottom, int left, int right, int screenWidth,
                             int screenHeight);
};

struct ScreenShape {
  int width = 0;
  int height = 0;
  Viewport safe;    // the screen less its insets
  Viewport column;  // the portrait column inside the safe area
  // Screen pixels per canvas reference unit in the column (the interface scales with its width).
  float referenceScale = 1.0f;
  // A landscape screen: the interface takes the whole safe area (WIDE_LAYOUT_ASPECT); the world
  // is framed in the column either way.
  bool wide = false;
};

// The shape of a screen of the given size with the given insets.
ScreenShape ShapeScreen(int screenWidth, int screenHeight, const SafeArea& insets = {});

}  // namespace upward
