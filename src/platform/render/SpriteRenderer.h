#pragma once
// A sprite drawn in the world at its object's transform, sorted by layer then order; culled when
// it is outside the camera's view.
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/anim/AnimationTargets.h"
#include "platform/render/Drawable.h"

namespace upward {

class SpriteRenderer : public Component,
                       public Drawable,
                       public SpriteFrameTarget,
                       public ColorTarget {
 public:
  // Resource path of the sprite: "Sprites/Player1/idle" is the file "Sprites/Player1/idle.svg".
  std::string sprite;
  // Multiplies the sprite's own colours.
  Color color;
  bool flipX = false;
  bool flipY = false;
  // Lower layers are drawn first; inside a layer, lower orders first; ties keep hierarchy order.
  int sortingLayer = 0;
  int sortingOrder = 0;
  // Sprite pixels per world unit, giving the world size when size is zero.
  float pixelsPerUnit = 100.0f;
  // World size of the sprite before the transform's scale; zero means from pixelsPerUnit.
  Vec2 size{};
  // The point of the sprite at the object's position, in fractions of its size.
  Vec2 pivot{0.5f, 0.5f};
  // Which frame is shown: an index into frames when that list is set, else a cell of the sheet.
  int frame = 0;
  // Sprite paths of a frame list (one file per frame).
  std::vector<std::string> frames;
  // The sprite as a sheet of equal cells, numbered row by row from the top left.
  int sheetColumns = 1;
  int sheetRows = 1;

  // The sprite path the current frame draws.
  const std::string& currentSprite() const;
  // The sheet cell the current frame draws (0 for a frame list or a single sprite).
  int currentCell() const;

  void SetSprite(const std::string& path) { sprite = path; }
  void SetFrame(int index) { frame = index; }
  // Animation curves choose the frame and tint the sprite.
  void SetSpriteFrame(int index) override { frame = index; }
  void SetAnimatedColor(Color c) override { color = c; }

  void AddDrawItems(DrawList& list) override;

  // Last frame's pixel size, so that only sizes that settle are rasterised.
  int lastPixelWidth = 0;
  int lastPixelHeight = 0;
};

}  // namespace upward
