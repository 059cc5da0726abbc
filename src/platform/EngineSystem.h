#pragma once
// A platform kind that takes part in the frame (input, physics, fetch, animation, drawing), each
// phase at its place in the frame's order.
namespace upward {

class Component;
class Scene;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // Start of a frame: events and input.
  virtual void BeginFrame(Scene& /*scene*/) {}
  // One physics step of dt game seconds, after FixedUpdate, contacts dispatched before returning.
  virtual void PhysicsStep(Scene& /*scene*/, float /*dt*/) {}
  // After Update, before waiting tasks resume: completes outside work such as downloads.
  virtual void Poll(Scene& /*scene*/) {}
  // After tasks resumed: animation on dt game seconds.
  virtual void Animate(Scene& /*scene*/, float /*dt*/) {}
  // Lays out and draws the frame.
  virtual void Draw(Scene& /*scene*/) {}

  // A component went live (enabled on an active object), or stopped being live: a system keeps
  // the list of the components it serves from these, and never walks the scene to find them.
  // Every component of the scene is offered, those already live when the system is added too.
  virtual void ComponentEnabled(Component& /*component*/) {}
  virtual void ComponentDisabled(Component& /*component*/) {}
};

}  // namespace upward
