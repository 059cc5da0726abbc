#pragma once
// A picture in the interface that code supplies as bytes (a video's frames), fitted inside its
// rectangle at its own aspect, centred. Without a picture it draws nothing, so what lies under
// it shows.
#include <cstdint>
#include <vector>

#include "platform/Component.h"

namespace upward {

class DrawList;
struct UIElement;

class RawImage : public Component {
 public:
  // Replaces the picture: 4 bytes a pixel (red, green, blue, unused), rows of width * 4 bytes.
  void SetPicture(std::vector<std::uint8_t> pixels, int width, int height);
  // Forgets the picture.
  void Clear();

  bool hasPicture() const { return width_ > 0 && !pixels_.empty(); }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // The buffer to write the next picture into, sized for width × height; Commit shows it.
  std::vector<std::uint8_t>& Buffer(int width, int height);
  void Commit(int width, int height);

  // Adds the picture to the frame's draw list.
  void Draw(DrawList& list, const UIElement& element, int clip);

 private:
  std::vector<std::uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
  std::uint64_t serial_ = 1;
};

}  // namespace upward
