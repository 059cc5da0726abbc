#pragma once
// The cross-promotion panel: the promoted app's title over its video (or the panel's still
// picture until the video plays), and a tap area that opens the app's store page.
#include <string>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class Text;
class VideoPlayer;

class CPVideo : public Component {
 public:
  Ref<VideoPlayer> videoPlayer;
  std::string urlClicked;
  Ref<Text> gameTitle;

  // Shows the panel with title, plays videoUrl and keeps clickUrl for a tap.
  void Play(const std::string& title, const std::string& videoUrl, const std::string& clickUrl);
  // Stops the video and hides the panel.
  void Stop();
  // Opens the click address with the system (the open-URL rule decides what may be opened).
  void Clicked();
};

}  // namespace upward
