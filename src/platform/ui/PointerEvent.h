#pragma once
// What a pointer event tells its listeners.
#include "platform/Math.h"

namespace upward {

struct PointerEventData {
  // Where the pointer is and where it went down, in pixels from the screen's bottom-left.
  Vec2 position{};
  Vec2 pressPosition{};
  // Movement since the previous event of this press, in pixels.
  Vec2 delta{};
};

}  // namespace upward
