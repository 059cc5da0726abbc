#pragma once
// A playable character: a jump sets its upward speed, physics does the falling; it feeds its
// animator, plays the diamond-pickup pause that starts play and detects its own deadly contacts.
#include "platform/Component.h"
#include "platform/Task.h"

namespace upward {

class Animator;
class AudioManager;
class BoxCollider2D;
class GameManager;
class Rigidbody2D;

class PlayerController : public Component {
 public:
  GameManager* gameMaster = nullptr;
  AudioManager* audioMaster = nullptr;
  float jumpVelocity = 3.5f;
  Rigidbody2D* rb = nullptr;
  BoxCollider2D* box = nullptr;
  Animator* anim = nullptr;

  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;

  void Jump();
  void SetToIdleState();
  void PlayDeath();
  void Declare();
  Task PickupDiamond(float sec);
  void PlayPickupDiamond();
  void BoxColliderEnabler(bool act);
  Task Delay();

 private:
  // Start may not have run yet when the character set calls in; take the parts on first use.
  void TakeParts();
  void SetFloat(const char* name, float v);
  void SetBool(const char* name, bool v);
  bool partsTaken_ = false;
};

}  // namespace upward
