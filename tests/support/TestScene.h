#pragma once
// A scene on the simulated clock for tests: registry, scene, engine and a temporary folder.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Scene.h"

namespace upward::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Writes a file (creating folders) and returns its path.
  std::filesystem::path Write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// The real engine, headless, on the simulated clock.
struct TestWorld {
  TestWorld();
  ComponentRegistry registry;
  std::unique_ptr<Scene> scene;
  SimulatedClock clock;
  std::unique_ptr<Engine> engine;

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame();
  }
  // Runs frames until simulated real time has moved by at least seconds.
  void RunFor(double seconds) {
    const double end = clock.Now() + seconds;
    while (clock.Now() + 1e-9 < end) engine->RunFrame();
  }
};

// The folder the build writes the game's data into.
std::string DataDir();

}  // namespace upward::test
