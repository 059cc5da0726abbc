#include "effects/VibrateController.h"

#include "core/GameStore.h"
#include "core/StoredKeys.h"
#include "platform/Scene.h"
#include "platform/haptics/Vibration.h"

namespace upward {

void VibrateController::Vib(int ms) { DoVibrate(static_cast<std::int64_t>(ms)); }

void VibrateController::DoVibrate(std::int64_t ms) {
  if (!CanVibrate()) return;
  if (Vibration* v = scene().GetSystem<Vibration>()) v->Vibrate(ms);
}

bool VibrateController::CanVibrate() const {
  // Read at each request: the settings panel changes it at any time.
  if (StoreGetInt(*this, StoredKeys::VIBRATION, 1) == 0) return false;
  const Vibration* v = scene().GetSystem<Vibration>();
  return v != nullptr && v->hasDevice();
}

}  // namespace upward
