#pragma once
// Registers the video player with the component registry.
namespace upward {

class ComponentRegistry;

void RegisterVideoComponents(ComponentRegistry& registry);

}  // namespace upward
