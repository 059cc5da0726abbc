#pragma once
// Registers every game component type: each game folder registers its own types in its
// <Folder>Components.cpp, and a new folder adds its one call here.
namespace upward {
class ComponentRegistry;
void RegisterGameComponents(ComponentRegistry& registry);
}  // namespace upward
