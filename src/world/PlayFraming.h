#pragma once
// Keeps the camera's play area around everything a climb can reach, whatever the stages hold: the
// scenery the camera's own play area names (the foot of the climb), every loaded stage's objects
// and finish line, and above each finish line the highest a character can rise after crossing it.
// The camera keeps that area clear of the HUD band at the top, which this measures from the
// in-game screen's pills and buttons and the hint line under them, so no finish line, no top of
// a climb and no hazard lies under the HUD or under the hint.
#include "platform/Component.h"
#include "platform/Math.h"

namespace upward {

class Camera;
class GameManager;
struct ObjectDef;

class PlayFraming : public Component {
 public:
  // Canvas units kept between the HUD band and the play area.
  float hudMargin = 16.0f;

  void Start() override;
  void Update() override;

  // Recomputes the play area now from what is loaded.
  void Refresh();

 private:
  // What the area was last computed from, so that it is computed again only when that changes.
  struct Inputs {
    int stages = -1;
    int characters = -1;
    bool hud = false;
    // The HUD band's height, which changes when the screen turns between portrait and landscape.
    float hudBand = -1.0f;
    bool operator==(const Inputs&) const = default;
  };
  Inputs Current() const;
  void IncludeStage(const ObjectDef& root);

  GameManager* game_ = nullptr;
  Camera* camera_ = nullptr;
  Vec2 baseMin_{};
  Vec2 baseMax_{};
  float baseClearTop_ = 0.0f;
  Inputs framed_;
  // The highest a character's picture rises above the bottom of a finish line it crosses.
  float climbHeadroom_ = 0.0f;
};

}  // namespace upward
