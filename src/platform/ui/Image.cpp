#include "platform/ui/Image.h"

namespace upward {

bool Image::sliced() const {
  if (border.size() != 4) return false;
  for (float b : border)
    if (b > 0.0f) return true;
  return false;
}

}  // namespace upward
