#pragma once
// Registers the interface component types with their fields and operations.
namespace upward {
class ComponentRegistry;
// Canvas, RectTransform, Image, Text, Button, ScrollRect, RectMask2D.
void RegisterUIComponents(ComponentRegistry& registry);
}  // namespace upward
