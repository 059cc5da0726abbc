/*
 * Turns jumps, contacts and the diamond pickup into body velocity and animator parameters for one
 * character. Methods that may be called before Start first run TakeParts, which looks up the
 * components once. The pickup wait leads to GameManager's StartGame, and a contact with an object
 * tagged Danger leads through Delay to FinishGame(true).
 */
#include "world/PlayerController.h"

#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "world/GameManager.h"

namespace upward {

void PlayerController::TakeParts() {
  if (partsTaken_) return;
  partsTaken_ = true;
  gameMaster = GameManager::Instance();
  audioMaster = AudioManager::Instance();
  rb = gameObject().GetComponent<Rigidbody2D>();
  box = gameObject().GetComponent<BoxCollider2D>();
  anim = gameObject().GetComponent<Animator>();
  if (rb != nullptr) {
    rb->gravityScale = 1.0f;
    rb->freezePositionX = true;
    rb->freezeRotation = true;
  }
}

void PlayerController::Start() { TakeParts(); }

void PlayerController::SetFloat(const char* name, float v) {
  if (anim != nullptr) anim->SetFloat(name, v);
}

void PlayerController::SetBool(const char* name, bool v) {
  if (anim != nullptr) anim->SetBool(name, v);
}

void PlayerController::Update() {
  if (gameMaster == nullptr || !gameMaster->IsGameStarted() || gameMaster->IsGameEnded()) return;
  Input* input = scene().GetSystem<Input>();
  if (input != nullptr && input->GetUpArrowDown()) Jump();
  if (rb != nullptr) SetFloat("Velocity", rb->velocity().y);
}

void PlayerController::Jump() {
  TakeParts();
  // Sets the velocity rather than adding to it, so a jump rises as high from a fall as from rest:
  // at 3.5 and a gravity of 9.81, 3.5 * 3.5 / (2 * 9.81) is about 0.62 units.
  if (rb != nullptr) rb->SetVelocity({0.0f, jumpVelocity});
}

void PlayerController::SetToIdleState() {
  TakeParts();
  SetFloat("Velocity", -1.0f);
}

void PlayerController::PlayDeath() {
  TakeParts();
  SetBool("IsDeath", true);
}

void PlayerController::Declare() {
  TakeParts();
  // Looked up again on each call, because TakeParts does its lookup once and keeps the result.
  anim = gameObject().GetComponent<Animator>();
  SetFloat("Velocity", 0.0f);
  SetBool("IsPickUp", false);
  SetBool("IsDeath", false);
}

Task PlayerController::PickupDiamond(float sec) {
  TakeParts();
  SetBool("IsPickUp", true);
  co_await GameSeconds{sec};
  SetBool("IsPickUp", false);
  if (gameMaster != nullptr) gameMaster->StartGame();
}

void PlayerController::PlayPickupDiamond() { StartTask(PickupDiamond(0.75f)); }

void PlayerController::BoxColliderEnabler(bool act) {
  TakeParts();
  if (box != nullptr) box->SetEnabled(act);
}

void PlayerController::OnCollisionEnter2D(const Collision2D& collision) {
  TakeParts();
  if (rb != nullptr) rb->SetVelocity({0.0f, 0.0f});
  if (collision.gameObject != nullptr && collision.gameObject->CompareTag("Danger") &&
      gameMaster != nullptr && !gameMaster->isGameEnded) {
    StartTask(Delay());
    SetBool("IsDeath", true);
  }
}

// Uses gameMaster untested, so start it just where that is known to be set, as OnCollisionEnter2D
// does. Raising isGameEnded first stops the jump key and keeps further Danger contacts during the
// 0.8 second wait from ending the run twice.
Task PlayerController::Delay() {
  gameMaster->isGameEnded = true;
  gameMaster->PlayDeath(transform().position());
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::DEATH);
  co_await GameSeconds{0.8};
  gameMaster->FinishGame(true);
}

}  // namespace upward
