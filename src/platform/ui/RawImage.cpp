/*
 * Keeps one picture as raw bytes and hands it to the draw list, fitted and centred. SetPicture
 * takes over a finished buffer, while Buffer followed by Commit lets the caller write into the
 * storage already held. SetPicture, Commit and Clear raise serial_, which travels with the pixels
 * to mark a new picture.
 */
#include "platform/ui/RawImage.h"

#include <algorithm>

#include "platform/render/DrawList.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UILayout.h"

namespace upward {

void RawImage::SetPicture(std::vector<std::uint8_t> pixels, int width, int height) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    Clear();
    return;
  }
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  ++serial_;
}

std::vector<std::uint8_t>& RawImage::Buffer(int width, int height) {
  // The picture's size and serial stay as they were until Commit, so write the bytes and commit
  // before the next Draw.
  pixels_.resize(static_cast<size_t>(std::max(width, 0)) *
                 static_cast<size_t>(std::max(height, 0)) * 4);
  return pixels_;
}

void RawImage::Commit(int width, int height) {
  // Pass the same sizes as to Buffer; Draw describes the bytes by them.
  width_ = width;
  height_ = height;
  ++serial_;
}

void RawImage::Clear() {
  pixels_.clear();
  width_ = height_ = 0;
  ++serial_;
}

void RawImage::Draw(DrawList& list, const UIElement& e, int clip) {
  if (!hasPicture()) return;
  const UIRect s = e.canvas->CanvasToScreen(e.rect);
  if (s.width <= 0.0f || s.height <= 0.0f) return;
  const float k =
      std::min(s.width / static_cast<float>(width_), s.height / static_cast<float>(height_));
  const float w = static_cast<float>(width_) * k, h = static_cast<float>(height_) * k;
  const SDL_FRect dst{
      s.x + (s.width - w) * 0.5f,
      static_cast<float>(list.outputHeight()) - (s.y + s.height) + (s.height - h) * 0.5f, w, h};
  list.AddPicture(*this, pixels_.data(), width_, height_, serial_, dst, clip);
}

}  // namespace upward
