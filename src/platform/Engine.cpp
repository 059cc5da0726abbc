#include "platform/Engine.h"

#include <algorithm>

#include "platform/Scene.h"

namespace upward {

// Float sums of small steps land a hair under a whole step; count those as whole.
constexpr double kStepEpsilon = 1e-9;

Engine::Engine(Scene& scene, Clock& clock) : scene_(&scene), clock_(&clock) {}

void Engine::RunFrame() {
  Scene& scene = *scene_;
  Time& time = scene.time();
  const double frameStart = clock_->Now();
  if (!started_) {
    lastNow_ = frameStart;
    started_ = true;
  }

  scene.tasks().BeginFrame();
  for (const auto& system : scene.systems()) system->BeginFrame(scene);

  const double dtReal = std::min(frameStart - lastNow_, static_cast<double>(time.maxDeltaTime));
  lastNow_ = frameStart;
  const double dtGame = dtReal * time.timeScale;
  time.realTime = frameStart;
  time.unscaledDeltaTime = static_cast<float>(dtReal);
  time.deltaTime = static_cast<float>(dtGame);
  time.gameTime += dtGame;
  accumulator_ += dtGame;

  const double step = time.fixedDeltaTime;
  while (accumulator_ + kStepEpsilon >= step) {
    accumulator_ = std::max(0.0, accumulator_ - step);
    scene.tasks().BeginPhysicsStep();
    scene.FlushStarts();
    scene.RunFixedUpdate();
    for (const auto& system : scene.systems()) system->PhysicsStep(scene, static_cast<float>(step));
    ++time.physicsStepCount;
    scene.tasks().ResumeAfterPhysicsStep();
  }

  scene.FlushStarts();
  scene.RunUpdate();
  for (const auto& system : scene.systems()) system->Poll(scene);
  scene.tasks().ResumeFrameWaits();
  for (const auto& system : scene.systems()) system->Animate(scene, static_cast<float>(dtGame));
  for (const auto& system : scene.systems()) system->Draw(scene);
  scene.CollectGarbage();

  scene.tasks().EndFrame();
  ++time.frameCount;
  clock_->EndFrame(frameStart, time.targetFrameRate);
}

void Engine::Run(const std::function<bool()>& keepGoing) {
  while (!quitRequested_ && (!keepGoing || keepGoing())) RunFrame();
}

}  // namespace upward
