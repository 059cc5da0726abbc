#pragma once
// Registers the services' components (advertising, SDK controller, cross-promotion panel).
namespace upward {

class ComponentRegistry;

void RegisterServicesComponents(ComponentRegistry& registry);

}  // namespace upward
