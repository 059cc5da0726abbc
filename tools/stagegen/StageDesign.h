#pragma once
// The stages as plain data: the contact elements of one climb, built from a library of
// hand-designed patterns, and their object templates.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/GameConstants.h"

namespace upward::stagegen {

// The column the character climbs in, and the heights that matter.
constexpr float COLUMN_X = -0.25f;
constexpr float CONTENT_BOTTOM = 4.2f;
constexpr float CONTENT_TOP = 11.0f;
constexpr float FINISH_Y = 11.3f;
constexpr float FINISH_HEIGHT = 0.3f;
// The one-way floor's detection area reaches this far above and below its surface.
constexpr float FLOOR_TRIGGER_REACH = 0.25f;

// A hazard. A gate crosses the column and is switched on and off by its animation, with a
// warning before it turns deadly; a slider runs across the column and back; a wall frames the
// column from one side and never reaches it. The rest move by their own components: a sliding
// block shuttles between two stops, a switch turns a deadly bar on and off on its timer, a
// pendulum swings its bob through the column, a turret shoots straight across it (on fixed or
// random intervals) and a cannon lobs a gravity shot over it.
struct Hazard {
  enum class Kind { Gate, Slider, Wall, Block, Switch, Pendulum, Turret, RandomTurret, Cannon };
  Kind kind = Kind::Gate;
  float x = 0.0f;   // centre (gate, wall); for a slider, where it starts
  float x2 = 0.0f;  // slider: the far end of its run
  float y = 0.0f;   // centre height
  float width = 1.0f;
  float height = 0.16f;
  float period = 2.0f;                 // seconds of the loop (gate, slider)
  float onStart = 0.0f, onEnd = 0.0f;  // gate: deadly part of the loop
  float warn = 0.35f;                  // gate: warning shown before it turns deadly
  float hold1 = 0.5f, hold2 = 0.5f;    // slider: rests at its start and at its far end
  float travel = 1.0f;                 // slider: seconds of one run across
  // Block: x and x2 are its two stops, start where the block begins; speed, delay and the first
  // direction as its component has them. Switch: delay and the first state.
  float start = 0.0f;
  float speed = 1.5f;
  float delay = 0.5f;
  bool goingLeft = false;
  bool onEnabled = true;
  // Pendulum: x, y is the pivot, length the arm, and the boost its component gives.
  float length = 1.2f;
  float velocityOffset = 110.0f;
  float velocityThreshold = 110.0f;
  float push = 0.26f;
  // Turret: facing left (from the right side); x2 is the aim point's x. Cannon: period is its
  // firing loop and shootAt the moment of the shot within it.
  bool facingLeft = false;
  float shootAt = 2.0f;
};

// A one-way floor: its surface height, centre and width.
struct Floor {
  float x = COLUMN_X;
  float y = 0.0f;
  float width = 1.1f;
};

// One stage: what it teaches or combines, and its elements.
struct StageDesign {
  int number = 0;
  std::string idea;
  float difficulty = 0.0f;  // 0 for the first stages to 1 for the last
  float pace = 1.0f;        // how much faster than its difficulty asks its hazards run
  std::vector<Hazard> hazards;
  std::vector<Floor> floors;
};

// The design of stage n (1 to 200): the same every time. attempt picks another draw of the same
// patterns when an earlier one was unsolvable or too lenient; from FIRST_GUARDED_ATTEMPT on, a
// draw also holds a guard gate at the bottom, timed so that tapping on every frame meets it
// deadly at every phase. pace speeds the hazards up (above 1) or slows them down; the teaching
// stages keep theirs.
constexpr int FIRST_GUARDED_ATTEMPT = 12;
// From this draw on, the design is laid out at a lower difficulty than its stage's; from the
// next, a stage of three patterns or more leaves out one without a moving kind.
constexpr int RELIEVED_ATTEMPT = 90;
constexpr int SHORTER_ATTEMPT = 120;
StageDesign DesignStage(int n, int attempt = 0, float pace = 1.0f);

// The stage that introduces a moving kind alone, with a wide window before mixes hold it.
bool IsIntroduction(int n);
// Stages that ease off after the nine before them, whose difficulty rises: every tenth from 20.
bool IsBreather(int n);

// The longest cycle of a design's switches, loops and turret timers, as the game finds it.
float DesignPeriod(const StageDesign& design);

// The names of the patterns a draw of stage n is built from, bottom to top (none for stages 1 to
// 10).
std::vector<std::string> StagePatterns(int n, int attempt = 0);

// The object template of a design, and its text as written to the content folder.
nlohmann::json StageTemplate(const StageDesign& design);
std::string StageTemplateText(const StageDesign& design);

// A small deterministic generator whose numbers do not depend on the standard library.
class DesignRandom {
 public:
  explicit DesignRandom(std::uint64_t seed)
      : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  std::uint32_t Next();
  // Uniform in [a, b).
  float Range(float a, float b);
  // Uniform in [a, b].
  int Int(int a, int b);

 private:
  std::uint64_t state_;
};

}  // namespace upward::stagegen
