#pragma once
// Registers the audio component types with their scene-configured fields and named operations.
namespace upward {
class ComponentRegistry;
void RegisterAudioComponents(ComponentRegistry& registry);
}  // namespace upward
