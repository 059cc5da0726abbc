/*
 * Publishes the hazard components under string names, through which they can be configured and
 * called without their C++ types. A Field exposes a member for setting, and an Operation exposes a
 * method to be called by name. The strings are separate from the C++ identifiers, so renaming a
 * member leaves them as they are, while changing a string breaks whatever refers to it.
 */
#include "hazards/HazardComponents.h"

#include "hazards/AnimationEvent.h"
#include "hazards/Bullet.h"
#include "hazards/DangerCollide.h"
#include "hazards/Diamond.h"
#include "hazards/FinishCollide.h"
#include "hazards/GravBullet.h"
#include "hazards/GravCannon.h"
#include "hazards/InvisFloor.h"
#include "hazards/MovingCollide.h"
#include "hazards/Pendulum.h"
#include "hazards/SwitchLook.h"
#include "hazards/TurnCollide.h"
#include "hazards/Turret.h"
#include "platform/ComponentRegistry.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/SpriteRenderer.h"

namespace upward {

void RegisterHazardComponents(ComponentRegistry& r) {
  // The operation also works before Start, because BoxTriggerEnabler looks up the collider itself
  // while box is null.
  r.Register<DangerCollide>("DangerCollide")
      .Operation("BoxTriggerEnabler", &DangerCollide::BoxTriggerEnabler);
  r.Register<FinishCollide>("FinishCollide");
  r.Register<Diamond>("Diamond");
  // Both colliders have to be assigned here, as Start doesn't search for them; with box unset,
  // InvisTrigger changes nothing.
  r.Register<InvisFloor>("InvisFloor")
      .Field("box", &InvisFloor::box)
      .Field("trigger", &InvisFloor::trigger);
  // Start corrects unusable values: a speed of 8 becomes 5 and a delay of -1 becomes 0. The end of
  // a wait flips isGoingLeft, so a block waiting with true sets off to the right.
  r.Register<MovingCollide>("MovingCollide")
      .Field("speed", &MovingCollide::speed)
      .Field("delay", &MovingCollide::delay)
      .Field("isGoingLeft", &MovingCollide::isGoingLeft);
  r.Register<TurnCollide>("TurnCollide")
      .Field("box", &TurnCollide::box)
      .Field("onEnabled", &TurnCollide::onEnabled)
      .Field("delay", &TurnCollide::delay);
  r.Register<SwitchLook>("SwitchLook")
      .Field("turn", &SwitchLook::turn)
      .Field("sprite", &SwitchLook::sprite)
      .Field("warning", &SwitchLook::warning);
  r.Register<Pendulum>("Pendulum")
      .Field("leftPush", &Pendulum::leftPush)
      .Field("rightPush", &Pendulum::rightPush)
      .Field("velocityThreshold", &Pendulum::velocityThreshold)
      .Field("velocityOffset", &Pendulum::velocityOffset);
  r.Register<Turret>("Turret")
      .Field("barrel", &Turret::barrel)
      .Field("direction", &Turret::direction)
      .Field("laserPoint", &Turret::laserPoint)
      .Field("isIntervalRandom", &Turret::isIntervalRandom);
  // Has no fields: the target is given in code through SetTarget, and the speed stays at its
  // default of 5.
  r.Register<Bullet>("Bullet");
  r.Register<GravCannon>("GravCannon")
      .Field("barrel", &GravCannon::barrel)
      .Operation("Shoot", &GravCannon::Shoot);
  // Checked once, in Start or at the first launch, whichever comes first: a lifeTime of -1 becomes
  // 3.5, and a force that isn't finite returns to its default.
  r.Register<GravBullet>("GravBullet")
      .Field("forceRight", &GravBullet::forceRight)
      .Field("forceLeft", &GravBullet::forceLeft)
      .Field("lifeTime", &GravBullet::lifeTime);
  r.Register<AnimationEvent>("AnimationEvent")
      .Operation("PlayLaserSound", &AnimationEvent::PlayLaserSound)
      .Operation("PlayElectricSound", &AnimationEvent::PlayElectricSound);
}

}  // namespace upward
