#pragma once
// The scenery behind the stages: one background per character, the display box, the start
// diamond and the rope.
#include <array>
#include <string>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Task.h"

namespace upward {

class Rope;
class Transform;

class BackgroundController : public Component {
 public:
  static constexpr int MAX_SKIN = 5;
  static constexpr const char* BG_PATH = "Prefabs/Backgrounds/";
  static constexpr const char* PROP_PATH = "Prefabs/Property/";

  std::array<Ref<GameObject>, MAX_SKIN> background{};
  Ref<GameObject> diamond;
  Ref<GameObject> rope;
  Ref<Rope> ropeAnim;
  // Why Preload could not build a background, the display box, the diamond or the rope (the
  // first template that failed); empty when fine.
  std::string loadError;

  Task Preload(Transform* p);
  void ChangeBackground(int skin);
  void DiamondEnabler(bool act);
  void MoveRope(bool var);
};

}  // namespace upward
