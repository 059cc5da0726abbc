// The build's template checker refuses a hazard template that names something that is not there.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TestScene.h"

namespace upward::test {
namespace {

// The status is -1 when the checker could not be started, and otherwise the raw value from pclose.
// That is a wait status, not an exit code, so tests only compare it with zero.
struct CheckResult {
  int status;
  std::string output;
};

// Runs the checker on a data folder made of the game's sprites and sounds and one template.
CheckResult Check(const std::string& templateJson) {
  namespace fs = std::filesystem;
  TempDir dir;
  const fs::path real = DataDir();
  // Links make the real sprites and sounds resolvable without copying them, while Prefabs holds
  // nothing but the template under test, so a complaint can't come from a shipped one.
  for (const char* folder : {"Sprites", "Audio"})
    fs::create_directory_symlink(real / folder, dir.path() / folder);
  dir.Write("Prefabs/Stages/Case.json", templateJson);
  // popen with "r" captures standard output only, so standard error is joined to it for complaints
  // to reach the result on either stream.
  const std::string command = std::string(UPWARD_TEMPLATECHECK) + " " + dir.str() + " 2>&1";
  CheckResult result{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  // A line longer than 511 characters arrives in several pieces, and appending them restores it
  // whole.
  std::array<char, 512> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) result.output += buffer.data();
  // pclose waits for the checker to end. Reading to end of file first keeps the checker from
  // blocking on a full pipe.
  result.status = pclose(pipe);
  return result;
}

struct CheckCase {
  const char* what;
  const char* json;
  // Matched as a substring, so a case pins only the telling part of the message.
  const char* complaint;  // empty: accepted
};

TEST(TemplateCheckTest, RefusesHazardTemplatesNamingWhatIsNotThere) {
  const CheckCase cases[] = {
      {"a sound hook and a cannon that exist",
       R"({"name": "C", "children": [{"name": "Muzzle"}], "components": [
           {"type": "GravCannon", "barrel": "Muzzle"}, {"type": "AnimationEvent"},
           {"type": "Animator", "controller": {"clips": {"Fire": {"length": 1, "loop": true,
             "events": [{"time": 0.5, "operation": "Shoot"},
                        {"time": 0.4, "operation": "PlayElectricSound"}]}},
             "states": [{"name": "Fire", "clip": "Fire"}]}}]})",
       ""},
      {"a missing component", R"({"components": [{"type": "Turet"}]})",
       "unknown component type \"Turet\""},
      {"a missing field", R"({"components": [{"type": "MovingCollide", "sped": 2}]})",
       "MovingCollide has no field \"sped\""},
      {"a field of the wrong kind", R"({"components": [{"type": "TurnCollide", "delay": "soon"}]})",
       "TurnCollide.delay"},
      {"a muzzle that is not in the template",
       R"({"components": [{"type": "Turret", "barrel": "Barrel/Muzzle"}]})", "Barrel/Muzzle"},
      {"a missing sprite",
       R"({"components": [{"type": "SpriteRenderer", "sprite": "Sprites/Hazards/Cannonball"}]})",
       "sprite \"Sprites/Hazards/Cannonball\" does not exist"},
      {"a missing clip", R"({"components": [{"type": "AudioSource", "clip": "Audio/SFX/boom"}]})",
       "clip \"Audio/SFX/boom\" does not exist"},
      {"an animation event no component on the object has",
       R"({"name": "C", "components": [{"type": "AnimationEvent"},
           {"type": "Animator", "controller": {"clips": {"Fire": {"length": 1,
             "events": [{"time": 0.5, "operation": "PlayLazerSound"}]}},
             "states": [{"name": "Fire", "clip": "Fire"}]}}]})",
       "no component on C has \"PlayLazerSound\""},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CheckResult r = Check(c.json);
    if (*c.complaint == '\0') {
      EXPECT_EQ(r.status, 0) << r.output;
    } else {
      // A crash or a failed start gives a nonzero status too, so the complaint text must also
      // match to show that the refusal had the right reason.
      EXPECT_NE(r.status, 0) << r.output;
      EXPECT_NE(r.output.find(c.complaint), std::string::npos) << r.output;
    }
  }
}

}  // namespace
}  // namespace upward::test
