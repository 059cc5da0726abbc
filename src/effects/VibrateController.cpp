/*
 * Widens an int request to 64 bits and hands it to the scene's Vibration system, if there is one.
 */
#include "effects/VibrateController.h"

#include "platform/Scene.h"
#include "platform/haptics/Vibration.h"

namespace upward {

void VibrateController::Vib(int ms) { DoVibrate(static_cast<std::int64_t>(ms)); }

void VibrateController::DoVibrate(std::int64_t ms) {
  if (Vibration* v = scene().GetSystem<Vibration>()) v->Vibrate(ms);
}

}  // namespace upward
