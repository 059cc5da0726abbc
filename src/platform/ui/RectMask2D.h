#pragma once
// Clips everything below its object to its rectangle, in drawing and in pointer hits.
#include "platform/Component.h"

namespace upward {

class RectMask2D : public Component {};

}  // namespace upward
