#pragma once
// A video in the interface: an https address (downloaded through the game's fetch service into
// the video cache) or a data-folder file, played by libmpv (in the browser, by the page's own
// video element) into the RawImage on the same object, muted and looping. libmpv decodes on its
// own threads and never touches the network. In a
// window a frame only takes the newest decoded picture, if there is one, so a slow decoder shows
// the last picture instead of holding up the game; headless, see VideoSystem.
//
// Until the first picture, and after a download or decode fails, the player draws nothing, so
// whatever lies under it (the panel's still) shows.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentList.h"
#include "platform/EngineSystem.h"
#include "platform/Ref.h"
#include "platform/Task.h"

namespace upward {

class RawImage;
class VideoSystem;

class VideoPlayer : public Component {
 public:
  // Where the video comes from: "https://..." or a data-folder path.
  std::string url;
  // Plays again from the start at the end.
  bool isLooping = true;

  VideoPlayer();
  ~VideoPlayer() override;

  // Starts the video at url (downloading it first when needed).
  void Play();
  // Stops and forgets the picture; a later Play starts again.
  void Stop();

  // True from Play until Stop, a failure or deactivation.
  bool isPlaying() const { return playing_; }
  // True when the last Play could not download or decode its video.
  bool failed() const { return failed_; }
  // Pictures taken from the decoder since the game started (redraws of a shown one not counted).
  std::uint64_t framesDrawn() const { return framesDrawn_; }

  // The newest picture is in the RawImage beside the player.
  bool hasPicture() const;
  int pictureWidth() const;

  void Awake() override;
  void OnDisable() override;

 private:
  friend class VideoSystem;
  struct Mpv;

  Task _Open(std::string source);
  // Starts libmpv on a local file.
  void Load(const std::string& file);
  // One frame's work: libmpv's events, and the newest picture when one is ready (stepped: the
  // next picture, waited for).
  void Advance();
  void TakeEvents();
  // Renders libmpv's picture into the RawImage; false when libmpv could not.
  bool DrawPicture();
  void Fail(const std::string& why);
  // Fails because the video itself does not play; a cached one is dropped from the cache.
  void Unplayable(const std::string& why);

  std::unique_ptr<Mpv> mpv_;
  bool playing_ = false;
  bool failed_ = false;
  bool loaded_ = false;
  bool warnedSlow_ = false;
  std::uint64_t framesDrawn_ = 0;
  Ref<RawImage> surface_;
  // The address the loaded video was downloaded from (empty for a data-folder file).
  std::string cachedFrom_;
};

// Advances every playing video once a frame, after the frame's tasks. Stepped (headless runs),
// each video moves on by exactly one picture a game frame, waiting for libmpv to decode it, so a
// run's pictures follow its frames rather than the wall clock; in a window a frame takes the
// newest picture ready and never waits.
class VideoSystem final : public EngineSystem {
 public:
  explicit VideoSystem(bool stepped) : stepped_(stepped) {}
  void Animate(Scene& scene, float dt) override;
  void ComponentEnabled(Component& component) override;
  void ComponentDisabled(Component& component) override;
  bool stepped() const { return stepped_; }

 private:
  bool stepped_;
  ComponentList<VideoPlayer> players_;
};

}  // namespace upward
