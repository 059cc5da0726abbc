/*
 * Binds the names "ScoreSystem" and "Currency" to their component types in the registry passed in.
 */
#include "core/CoreComponents.h"

#include "core/Currency.h"
#include "core/ScoreSystem.h"
#include "platform/ComponentRegistry.h"

namespace upward {

void RegisterCoreComponents(ComponentRegistry& r) {
  r.Register<ScoreSystem>("ScoreSystem");
  r.Register<Currency>("Currency");
}

}  // namespace upward
