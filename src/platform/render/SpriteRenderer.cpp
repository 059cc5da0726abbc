#include "platform/render/SpriteRenderer.h"

namespace upward {

const std::string& SpriteRenderer::currentSprite() const {
  if (frames.empty()) return sprite;
  const int n = static_cast<int>(frames.size());
  const int i = ((frame % n) + n) % n;
  return frames[static_cast<size_t>(i)];
}

int SpriteRenderer::currentCell() const {
  if (!frames.empty()) return 0;
  const int cells = (sheetColumns > 0 ? sheetColumns : 1) * (sheetRows > 0 ? sheetRows : 1);
  return ((frame % cells) + cells) % cells;
}

}  // namespace upward
