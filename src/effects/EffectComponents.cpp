/*
 * Ties the effect components to the names by which they, their fields and their operations are
 * found at run time.
 */
#include "effects/EffectComponents.h"

#include <cstdint>

#include "effects/AudioManager.h"
#include "effects/ParticleController.h"
#include "effects/VibrateController.h"
#include "platform/ComponentRegistry.h"
#include "platform/audio/AudioSource.h"

namespace upward {

void RegisterEffectComponents(ComponentRegistry& r) {
  r.Register<AudioManager>("AudioManager")
      .Field("audioSourceBGM", &AudioManager::audioSourceBGM)
      .Field("audioSourceSFX", &AudioManager::audioSourceSFX);
  r.Register<ParticleController>("ParticleController");
  // Vib takes an int and binds directly. DoVibrate takes 64 bits, so a lambda unpacks the int and
  // widens it; ArgKind::Int has to agree with the type std::get asks for.
  r.Register<VibrateController>("VibrateController")
      .Operation("Vib", &VibrateController::Vib)
      .Operation("DoVibrate", ArgKind::Int, [](VibrateController& v, const OperationArg& a) {
        v.DoVibrate(static_cast<std::int64_t>(std::get<int>(a)));
      });
}

}  // namespace upward
