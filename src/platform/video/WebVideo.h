#pragma once
// The browser's own video decoder behind the video player: the page plays a file of its file
// system in a <video> element kept off screen, and each frame the newest picture is copied into
// the game's pixels, so the panel is drawn by the game in its place among the other pictures (an
// element laid over the canvas would cover the modal panels and advertisements drawn above it).
#include <cstdint>
#include <string>
#include <vector>

namespace upward {

class WebVideo {
 public:
  // Starts playing file (muted); the page decodes it on its own time.
  WebVideo(const std::string& file, bool loop);
  ~WebVideo();
  WebVideo(const WebVideo&) = delete;
  WebVideo& operator=(const WebVideo&) = delete;

  // Copies the picture shown since the last call into pixels (red, green, blue, unused; scaled
  // to fit maxSide), sized width × height; false when there is no new one.
  bool TakePicture(int maxSide, std::vector<std::uint8_t>& pixels, int& width, int& height);
  // The page could not decode the file (or plays no video of its type).
  bool failed() const;

 private:
  int id_ = 0;
};

}  // namespace upward
