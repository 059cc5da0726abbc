#pragma once
// A scene with the real audio system reading clips from a temporary data folder, with or without
// an output device (the dummy driver stands in for one), and the log captured.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Wav.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "support/TestScene.h"

namespace upward::test {

// A mono 22.05 kHz sine of the given length as WAV bytes.
inline std::string SineWav(double seconds, double freq = 440.0) {
  std::vector<float> s(static_cast<size_t>(std::lround(seconds * 22050)));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = 0.3f * static_cast<float>(std::sin(2 * 3.14159265 * freq * i / 22050.0));
  return soundsynth::EncodeWav(s, 22050);
}

// Collects log lines while it lives.
struct LogCapture {
  std::vector<std::string> lines;
  LogSink previous;
  LogCapture() {
    previous = SetLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCapture() { SetLogSink(previous); }
  bool Has(const std::string& part) const {
    for (const auto& l : lines) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

struct AudioWorld {
  explicit AudioWorld(bool openDevice) {
    dir.Write("Audio/SFX/beep.wav", SineWav(0.25, 880));
    dir.Write("Audio/SFX/one.wav", SineWav(1.0));
    dir.Write("Audio/BGM/theme.wav", SineWav(3.0, 220));
    audio =
        &world.scene->AddSystem(std::make_unique<AudioSystem>(DataFolder(dir.str()), openDevice));
    GameObject& object = world.scene->CreateObject("Speaker");
    source = &object.AddComponent<AudioSource>();
  }
  TempDir dir;
  TestWorld world;
  AudioSystem* audio = nullptr;
  AudioSource* source = nullptr;
};

}  // namespace upward::test
