#include "services/CPVideo.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"

namespace upward {

void CPVideo::Play(const std::string& title, const std::string& videoUrl,
                   const std::string& clickUrl) {
  if (gameTitle) gameTitle->SetText(title);
  urlClicked = clickUrl;
  // The panel is activated first: the player's download runs as a task of its own object.
  gameObject().SetActive(true);
  gameObject().transform().SetAsLastSibling();
  if (videoPlayer) {
    videoPlayer->url = videoUrl;
    videoPlayer->Play();
  }
}

void CPVideo::Stop() {
  if (videoPlayer) videoPlayer->Stop();
  gameObject().SetActive(false);
}

void CPVideo::Clicked() {
  if (urlClicked.empty()) return;
  if (Input* input = scene().GetSystem<Input>()) input->OpenURL(urlClicked);
}

}  // namespace upward
