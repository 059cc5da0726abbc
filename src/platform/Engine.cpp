/*
 * Drives the game one frame at a time: it measures elapsed time, runs as many fixed physics steps
 * as the accumulated game time covers, then updates, polls, resumes tasks, animates and draws.
 * Time left in the accumulator carries over to the next frame. Systems, tasks and components are
 * reached through the scene, whose time values are written before the first physics step.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <chrono>

#include "platform/Scene.h"

namespace upward {

namespace {

// Adds the time from its construction to its end to a phase total, when profiling is on.
class PhaseTimer {
 public:
  // The flag is copied, so switching profiling during a phase cannot make the destructor use a
  // start time that was not taken.
  PhaseTimer(bool on, double& total) : on_(on), total_(&total) {
    if (on_) start_ = std::chrono::steady_clock::now();
  }
  ~PhaseTimer() {
    if (on_)
      *total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  PhaseTimer(const PhaseTimer&) = delete;
  PhaseTimer& operator=(const PhaseTimer&) = delete;

 private:
  bool on_;
  double* total_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

// Float sums of small steps land a hair under a whole step; count those as whole.
constexpr double STEP_EPSILON = 1e-9;

Engine::Engine(Scene& scene, Clock& clock) : scene_(&scene), clock_(&clock) {}

void Engine::RunFrame() {
  Scene& scene = *scene_;
  Time& time = scene.time();
  const double frameStart = clock_->Now();
  const auto workStart = std::chrono::steady_clock::now();
  // Makes the first frame's delta zero, whatever the clock reads.
  if (!started_) {
    lastNow_ = frameStart;
    started_ = true;
  }

  scene.tasks().BeginFrame();
  {
    PhaseTimer t(profiling_, times_.input);
    for (const auto& system : scene.systems()) system->BeginFrame(scene);
  }

  // A long stall is cut to maxDeltaTime, and the time beyond it is dropped, not caught up later.
  // timeScale applies after the cap.
  const double dtReal = std::min(frameStart - lastNow_, static_cast<double>(time.maxDeltaTime));
  lastNow_ = frameStart;
  const double dtGame = dtReal * time.timeScale;
  time.realTime = frameStart;
  time.unscaledDeltaTime = static_cast<float>(dtReal);
  time.deltaTime = static_cast<float>(dtGame);
  time.gameTime += dtGame;
  accumulator_ += dtGame;

  const double step = time.fixedDeltaTime;
  // With a step of 0.02 and 0.05 accumulated, this runs twice and leaves 0.01.
  while (accumulator_ + STEP_EPSILON >= step) {
    // A step accepted through the epsilon would leave a tiny negative rest, hence the max.
    accumulator_ = std::max(0.0, accumulator_ - step);
    scene.tasks().BeginPhysicsStep();
    {
      PhaseTimer t(profiling_, times_.components);
      scene.FlushStarts();
      scene.RunFixedUpdate();
    }
    {
      PhaseTimer t(profiling_, times_.physics);
      for (const auto& system : scene.systems())
        system->PhysicsStep(scene, static_cast<float>(step));
    }
    ++time.physicsStepCount;
    PhaseTimer t(profiling_, times_.tasks);
    scene.tasks().ResumeAfterPhysicsStep();
  }

  {
    PhaseTimer t(profiling_, times_.components);
    scene.FlushStarts();
    scene.RunUpdate();
  }
  {
    PhaseTimer t(profiling_, times_.input);
    for (const auto& system : scene.systems()) system->Poll(scene);
  }
  {
    PhaseTimer t(profiling_, times_.tasks);
    scene.tasks().ResumeFrameWaits();
  }
  {
    PhaseTimer t(profiling_, times_.animation);
    for (const auto& system : scene.systems()) system->Animate(scene, static_cast<float>(dtGame));
  }
  {
    PhaseTimer t(profiling_, times_.draw);
    for (const auto& system : scene.systems()) system->Draw(scene);
  }
  scene.CollectGarbage();

  scene.tasks().EndFrame();
  ++time.frameCount;
  if (frameStatsOn_) {
    const double work =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - workStart).count();
    // Negative means no frame has been recorded yet, so there is no interval to measure.
    if (lastFrameStart_ < 0) {
      frameStats_.RecordFirst(work);
    } else {
      frameStats_.Record(work, frameStart - lastFrameStart_);
    }
    lastFrameStart_ = frameStart;
  }
  // Comes after the work is measured, so time spent in this call is not counted as work.
  clock_->EndFrame(frameStart, time.targetFrameRate);
}

void Engine::Run(const std::function<bool()>& keepGoing) {
  while (!quitRequested_ && (!keepGoing || keepGoing())) RunFrame();
}

}  // namespace upward
