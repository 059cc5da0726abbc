/*
 * Binds the names "VideoPlayer", "url" and "isLooping" to the player class and its two public data
 * members.
 */
#include "platform/video/VideoComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/video/VideoPlayer.h"

namespace upward {

void RegisterVideoComponents(ComponentRegistry& r) {
  r.Register<VideoPlayer>("VideoPlayer")
      .Field("url", &VideoPlayer::url)
      .Field("isLooping", &VideoPlayer::isLooping);
}

}  // namespace upward
