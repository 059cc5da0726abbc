#pragma once
// Registers the services' components (advertising) with the registry.
namespace upward {

class ComponentRegistry;

void RegisterServicesComponents(ComponentRegistry& registry);

}  // namespace upward
