/*
 * Builds what the tests stand on: a uniquely named folder that goes away with its object, a
 * headless world stepped at 30 frames a second, and the path of the game data, which an
 * environment variable can override.
 */
#include "support/TestScene.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "app/GameComponents.h"
#include "platform/PlatformComponents.h"

namespace upward::test {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("upward-test-" + std::to_string(rd()));
    // False means the name is already taken, so another is drawn; a real failure throws.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative,
                                     const std::string& content) const {
  const auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << content;
  return file;
}

TestWorld::TestWorld() {
  RegisterPlatformComponents(registry);
  RegisterGameComponents(registry);
  scene = std::make_unique<Scene>(registry);
  scene->time().targetFrameRate = 30;
  engine = std::make_unique<Engine>(*scene, clock);
}

std::string DataDir() {
  const char* env = std::getenv("UPWARD_DATA_DIR");
  return env != nullptr ? env : UPWARD_DATA_DIR_DEFAULT;
}

}  // namespace upward::test
