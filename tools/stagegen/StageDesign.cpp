#include "StageDesign.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "hazards/TurnCollide.h"
#include "hazards/Turret.h"

namespace upward::stagegen {

namespace {

// Every figure a template holds is kept to a millisecond and a millimetre, so that the text
// written and the model solved are the same numbers.
float R3(float v) {
  return static_cast<float>(std::round(static_cast<double>(v) * 1000.0) / 1000.0);
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The world's width at the sides of the portrait view.
constexpr float VIEW_HALF_WIDTH = 2.81f;
constexpr float BAR_HEIGHT = 0.16f;
// The character's half width, with room: bars that cross the column reach this far past it.
constexpr float CROSS_REACH = 0.5f;

struct Builder {
  StageDesign& d;
  DesignRandom& r;
  float diff;         // 0 easy .. 1 hard
  float ease = 1.0f;  // above 1: slower and longer rests than the stage's difficulty asks
  // Above 1: the stage's hazards run this much faster than its difficulty asks (their loops
  // shorter by as much); below 1, slower.
  float pace = 1.0f;

  // Seconds a gate stays open and deadly in its loop.
  float OpenTime() { return Lerp(1.5f, 0.55f, diff) * r.Range(0.9f, 1.1f) / pace; }
  float OnTime() { return Lerp(0.7f, 1.4f, diff) * r.Range(0.85f, 1.15f) / pace; }

  Hazard& Gate(float y, float open, float on, float onStart) {
    Hazard h;
    h.kind = Hazard::Kind::Gate;
    const float offset = r.Range(-0.6f, 0.6f);
    h.x = R3(COLUMN_X + offset);
    h.width = R3(2.0f * (std::fabs(offset) + CROSS_REACH) + r.Range(0.2f, 1.2f));
    h.y = R3(y);
    h.height = BAR_HEIGHT;
    h.period = R3(open + on);
    h.warn = 0.35f;
    h.onStart = R3(std::clamp(onStart, h.warn, h.period - on));
    h.onEnd = R3(h.onStart + on);
    d.hazards.push_back(h);
    return d.hazards.back();
  }
  Hazard& Gate(float y) {
    const float open = OpenTime();
    const float on = OnTime();
    return Gate(y, open, on, r.Range(0.35f, open + 0.35f));
  }

  Hazard& Slider(float y, bool fromLeft, float travel, float hold1, float hold2) {
    Hazard h;
    h.kind = Hazard::Kind::Slider;
    h.width = R3(Lerp(0.8f, 1.4f, diff) * r.Range(0.9f, 1.1f));
    const float left = R3(-VIEW_HALF_WIDTH + 0.3f);
    const float right = R3(VIEW_HALF_WIDTH - 0.8f);
    h.x = fromLeft ? left : right;
    h.x2 = fromLeft ? right : left;
    h.y = R3(y);
    h.height = BAR_HEIGHT;
    h.travel = R3(travel);
    h.hold1 = R3(hold1);
    h.hold2 = R3(hold2);
    h.period = R3(h.hold1 + h.hold2 + 2.0f * h.travel);
    d.hazards.push_back(h);
    return d.hazards.back();
  }
  Hazard& Slider(float y) {
    const float travel = Lerp(1.6f, 0.9f, diff) * r.Range(0.9f, 1.1f) / pace;
    const float holds = Lerp(2.6f, 1.1f, diff) * r.Range(0.9f, 1.1f) / pace;
    const float split = r.Range(0.25f, 0.75f);
    return Slider(y, r.Int(0, 1) == 0, travel, holds * split, holds * (1.0f - split));
  }

  // A bar that sweeps in from beyond one side of the screen, across the column and out beyond
  // the other, then back: it rests out of sight, so the player sees it only as it comes.
  Hazard& Sweeper(float y, bool fromLeft) {
    Hazard h;
    h.kind = Hazard::Kind::Slider;
    h.width = R3(Lerp(0.9f, 1.4f, diff) * r.Range(0.9f, 1.1f));
    const float out = R3(VIEW_HALF_WIDTH + h.width * 0.5f + 0.05f);
    h.x = fromLeft ? -out : out;
    h.x2 = fromLeft ? out : -out;
    h.y = R3(y);
    h.height = BAR_HEIGHT;
    h.travel = R3(Lerp(1.5f, 0.95f, diff) * r.Range(0.9f, 1.1f) * ease / pace);
    const float holds = Lerp(2.2f, 1.2f, diff) * r.Range(0.9f, 1.1f) * ease / pace;
    const float split = r.Range(0.3f, 0.7f);
    h.hold1 = R3(holds * split);
    h.hold2 = R3(holds * (1.0f - split));
    h.period = R3(h.hold1 + h.hold2 + 2.0f * h.travel);
    d.hazards.push_back(h);
    return d.hazards.back();
  }

  void Walls(float y, float height) {
    const float gap = Lerp(0.5f, 0.28f, diff) * r.Range(0.9f, 1.1f);
    const float innerLeft = COLUMN_X - 0.2f - gap;
    const float innerRight = COLUMN_X + 0.2f + gap;
    const float cut = r.Range(0.0f, 0.6f);  // walls need not reach the screen's edge
    for (int side = 0; side < 2; ++side) {
      Hazard h;
      h.kind = Hazard::Kind::Wall;
      const float a = side == 0 ? -VIEW_HALF_WIDTH + cut : innerRight;
      const float b = side == 0 ? innerLeft : VIEW_HALF_WIDTH - cut;
      h.x = R3((a + b) * 0.5f);
      h.width = R3(b - a);
      h.y = R3(y);
      h.height = R3(height);
      d.hazards.push_back(h);
    }
  }

  Hazard& Push(Hazard h) {
    d.hazards.push_back(h);
    return d.hazards.back();
  }

  // A sliding block between two stops either side of the column.
  Hazard& Block(float y) {
    Hazard h;
    h.kind = Hazard::Kind::Block;
    const float reach = r.Range(1.25f, 1.75f);
    const float centre = COLUMN_X + r.Range(-0.2f, 0.2f);
    h.x = R3(centre - reach);
    h.x2 = R3(centre + reach);
    h.y = R3(y);
    h.width = R3(Lerp(0.7f, 1.0f, diff) * r.Range(0.9f, 1.1f));
    h.height = 0.24f;
    h.speed =
        R3(std::clamp(Lerp(1.1f, 2.6f, diff) * r.Range(0.9f, 1.1f) * pace / ease, 0.5f, 5.0f));
    h.delay = R3(Lerp(1.0f, 0.35f, diff) * r.Range(0.85f, 1.15f) * ease / pace);
    h.goingLeft = r.Int(0, 1) == 1;
    const float free = h.x2 - h.x - 0.1f - h.width;
    h.start = R3(h.x + 0.05f + h.width * 0.5f + free * r.Range(0.0f, 1.0f));
    return Push(h);
  }

  // A deadly bar switched on and off by its own timer.
  Hazard& Switch(float y) {
    Hazard h;
    h.kind = Hazard::Kind::Switch;
    const float offset = r.Range(-0.5f, 0.5f);
    h.x = R3(COLUMN_X + offset);
    h.width = R3(2.0f * (std::fabs(offset) + CROSS_REACH) + r.Range(0.2f, 0.8f));
    h.y = R3(y);
    h.height = 0.14f;
    h.delay = R3(Lerp(1.3f, 0.8f, diff) * r.Range(0.9f, 1.1f) * ease / pace);
    h.onEnabled = r.Int(0, 1) == 1;
    h.period = R3(2.0f * h.delay);
    return Push(h);
  }

  // A pendulum whose bob swings through the column at height y.
  Hazard& Pendulum(float y) {
    Hazard h;
    h.kind = Hazard::Kind::Pendulum;
    h.length = R3(r.Range(0.9f, 1.3f));
    h.x = R3(COLUMN_X + r.Range(-0.3f, 0.3f));
    h.y = R3(y + h.length);
    h.velocityThreshold = R3(Lerp(90.0f, 140.0f, diff) * r.Range(0.9f, 1.1f) / ease);
    h.velocityOffset = R3(h.velocityThreshold * (r.Int(0, 1) == 1 ? 1.0f : -1.0f));
    h.push = 0.26f;
    return Push(h);
  }

  // A turret at one side shooting across the column at height y.
  Hazard& Gun(float y, bool random) {
    Hazard h;
    h.kind = random ? Hazard::Kind::RandomTurret : Hazard::Kind::Turret;
    h.facingLeft = r.Int(0, 1) == 1;
    h.x = h.facingLeft ? 2.35f : -2.35f;
    const float beyond = r.Range(0.5f, 1.2f);
    h.x2 = R3(h.facingLeft ? COLUMN_X - 0.2f - beyond : COLUMN_X + 0.2f + beyond);
    h.y = R3(y);
    h.period = random ? 2.0f : 2.0f;
    return Push(h);
  }

  // A cannon at one side whose shot arcs over the column about `cross` above the muzzle.
  Hazard& Cannon(float y) {
    Hazard h;
    h.kind = Hazard::Kind::Cannon;
    h.facingLeft = r.Int(0, 1) == 1;  // from the right side the shot goes left
    h.x = h.facingLeft ? 2.3f : -2.3f;
    h.y = R3(y);
    h.period = R3(std::max(Lerp(2.8f, 1.9f, diff) * r.Range(0.9f, 1.1f) * ease / pace, 1.2f));
    h.shootAt = R3(h.period - 0.4f);
    return Push(h);
  }

  void FloorAt(float y) {
    Floor f;
    f.x = R3(COLUMN_X + r.Range(-0.2f, 0.2f));
    f.y = R3(y);
    f.width = R3(r.Range(1.0f, 1.4f));
    d.floors.push_back(f);
  }
};

// A pattern: the elements it places above base, and the height it takes.
using Pattern = std::function<float(Builder&, float base)>;

float PatGate(Builder& b, float base) {
  b.Gate(base + 0.3f);
  return 0.9f;
}
float PatSlider(Builder& b, float base) {
  b.Slider(base + 0.3f);
  return 0.9f;
}
float PatFloorGate(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  b.Gate(base + 0.05f + b.r.Range(0.78f, 0.95f));
  return 1.3f;
}
float PatFloorSlider(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  b.Slider(base + 0.05f + b.r.Range(0.78f, 0.95f));
  return 1.3f;
}
float PatDoubleGate(Builder& b, float base) {
  const float dy = b.r.Range(0.55f, 0.75f);
  const float open = b.OpenTime() * 1.15f;
  const float on = b.OnTime();
  const float start = b.r.Range(0.35f, open);
  const Hazard first = b.Gate(base + 0.3f, open, on, start);
  // The upper gate opens a little after the lower one: the way through is one rise, timed.
  const float shift = b.r.Range(0.12f, 0.3f);
  float upperStart = first.onStart + shift;
  if (upperStart > first.period - on) upperStart -= first.period;
  b.Gate(base + 0.3f + dy, open, on, std::max(upperStart, 0.35f));
  return 0.6f + dy;
}
float PatHover(Builder& b, float base) {
  // Waiting in the air is the hardest thing a stage asks: the gates keep the timing of the first
  // third of the climb, or late stages have no way through at all.
  const float diff = b.diff, pace = b.pace;
  b.diff = std::min(diff, 0.3f);
  b.pace = std::min(pace, 1.0f);
  const float dy = b.r.Range(1.15f, 1.4f);
  const float open = b.OpenTime();
  const float on = b.OnTime() + 0.3f;
  b.diff = diff;
  b.pace = pace;
  const Hazard lower = b.Gate(base + 0.3f, open, on, b.r.Range(0.35f, open));
  // The upper gate opens only once the lower one has closed again: wait in the air between them.
  float upperStart = lower.onStart + open + b.r.Range(0.2f, 0.5f);
  while (upperStart > lower.period - on) upperStart -= lower.period;
  b.Gate(base + 0.3f + dy, open, on, std::max(upperStart, 0.35f));
  return 0.6f + dy;
}
float PatSliderPair(Builder& b, float base) {
  const float travel = Lerp(1.6f, 0.9f, b.diff) * b.r.Range(0.9f, 1.1f) / b.pace;
  const float holds = Lerp(2.4f, 1.0f, b.diff) * b.r.Range(0.9f, 1.1f) / b.pace;
  const float split = b.r.Range(0.3f, 0.7f);
  const bool left = b.r.Int(0, 1) == 0;
  b.Slider(base + 0.3f, left, travel, holds * split, holds * (1.0f - split));
  b.Slider(base + 0.9f, !left, travel, holds * (1.0f - split), holds * split);
  return 1.2f;
}
float PatWalledGate(Builder& b, float base) {
  b.Walls(base + 0.45f, 0.9f);
  b.Gate(base + 0.45f);
  return 1.0f;
}
float PatWalledRest(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  b.Walls(base + 0.55f, 0.6f);
  return 0.9f;
}

float PatBlock(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  b.Block(base + 0.05f + b.r.Range(0.8f, 0.95f));
  return 1.3f;
}
float PatSwitch(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  b.Switch(base + 0.05f + b.r.Range(0.78f, 0.95f));
  return 1.3f;
}
float PatPendulum(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  const Hazard& h = b.Pendulum(base + 0.05f + b.r.Range(0.85f, 1.0f));
  return 1.0f + h.length * 0.7f;
}
float PatTurret(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  b.Gun(base + 0.05f + b.r.Range(0.8f, 0.95f), false);
  return 1.3f;
}
// A gun that fires at random, over a floor where a player waits for its sight to come up. A
// floor holds the character only once its feet have risen a trigger's reach (0.25) above it, so
// the gun is high enough over its floor that the character can hop onto the floor without
// touching the shot's height: the hop's top, 0.55 above the floor, stays 0.4 below the shot.
// The floor above (the next gun's, the guard's) clears the shot's height by 0.15 at least.
float PatRandomTurret(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  b.Gun(base + 0.05f + b.r.Range(1.2f, 1.3f), true);
  return 1.5f;
}

// The cannon sits low at the side; its shot passes over the column just above the floor.
float PatCannon(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  Hazard& h = b.Cannon(0.0f);
  const float rise = h.facingLeft ? 2.0f : 2.4f;
  h.y = R3(std::max(base + 0.05f + b.r.Range(0.75f, 0.9f) - rise - 0.26f, 2.2f));
  return 1.3f;
}

// The combinations that open the groups of 20 stages, each new when its group begins.
float PatSwitchGate(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  const float bar = base + 0.05f + b.r.Range(0.8f, 0.9f);
  b.Switch(bar);
  b.Gate(bar + b.r.Range(0.6f, 0.7f));
  return bar + 0.85f - base;
}
float PatBlockPair(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  const float low = base + 0.05f + b.r.Range(0.8f, 0.9f);
  Hazard& first = b.Block(low);
  const bool left = first.goingLeft;
  Hazard& second = b.Block(low + b.r.Range(0.62f, 0.72f));
  second.goingLeft = !left;
  return second.y + 0.4f - base;
}
float PatSweep(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  b.Sweeper(base + 0.05f + b.r.Range(0.8f, 0.95f), b.r.Int(0, 1) == 0);
  return 1.3f;
}
// Two timed sections with a floor to rest on between them.
float PatRestBetween(Builder& b, float base) {
  b.Gate(base + 0.3f);
  const float rest = base + b.r.Range(0.9f, 1.0f);
  b.FloorAt(rest);
  b.Gate(rest + b.r.Range(0.8f, 0.92f));
  return rest + 1.2f - base;
}
float PatPendulumGate(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  const Hazard& h = b.Pendulum(base + 0.05f + b.r.Range(0.85f, 1.0f));
  const float bob = h.y - h.length;
  b.Gate(bob + b.r.Range(0.75f, 0.85f));
  return bob + 1.1f - base;
}
float PatSwitchPair(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  const float low = base + 0.05f + b.r.Range(0.8f, 0.9f);
  Hazard& first = b.Switch(low);
  const Hazard copy = first;
  Hazard& second = b.Switch(low + b.r.Range(0.6f, 0.7f));
  // The bars switch together, too close for the character to stop between them: the way
  // through is one rise while both are off.
  second.delay = copy.delay;
  second.period = copy.period;
  second.onEnabled = copy.onEnabled;
  return second.y + 0.4f - base;
}
float PatSliderGate(Builder& b, float base) {
  b.Slider(base + 0.3f);
  b.Gate(base + 0.3f + b.r.Range(0.6f, 0.7f));
  return 1.3f;
}
float PatBlockSwitch(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  const float low = base + 0.05f + b.r.Range(0.8f, 0.9f);
  b.Block(low);
  const Hazard& bar = b.Switch(low + b.r.Range(0.62f, 0.72f));
  return bar.y + 0.4f - base;
}
float PatSweepPair(Builder& b, float base) {
  b.FloorAt(base + 0.05f);
  const bool left = b.r.Int(0, 1) == 0;
  const float low = base + 0.05f + b.r.Range(0.8f, 0.9f);
  b.Sweeper(low, left);
  const Hazard& upper = b.Sweeper(low + b.r.Range(0.62f, 0.72f), !left);
  return upper.y + 0.4f - base;
}

struct PatternEntry {
  const char* name;
  Pattern build;
  float weightEasy, weightHard;
  int firstStage;   // the stage that introduces it; mixes use it after that
  float maxHeight;  // the most height it takes
  bool floorFirst;  // its lowest element is a floor to rest on
  bool opensGroup = false;  // it opens a group of 20 stages among others, not alone
};

// The height the guard gate and the floor below it take above the last pattern.
constexpr float GUARD_ROOM = 1.75f;

// The stages that introduce each moving kind alone, before any mix holds it.
constexpr int BLOCK_INTRO = 11, SWITCH_INTRO = 19, PENDULUM_INTRO = 27, TURRET_INTRO = 35,
              RANDOM_TURRET_INTRO = 43, CANNON_INTRO = 51;

const PatternEntry PATTERNS[] = {
    {"gate", PatGate, 3.0f, 1.0f, 10, 0.9f, false},
    {"slider", PatSlider, 3.0f, 1.0f, 10, 0.9f, false},
    {"floor-gate", PatFloorGate, 2.0f, 1.0f, 10, 1.3f, true},
    {"floor-slider", PatFloorSlider, 2.0f, 1.0f, 10, 1.3f, true},
    {"double-gate", PatDoubleGate, 0.5f, 2.0f, 10, 1.35f, false},
    {"hover", PatHover, 0.3f, 1.5f, 10, 2.0f, false},
    {"slider-pair", PatSliderPair, 0.5f, 2.0f, 10, 1.2f, false},
    {"walled-gate", PatWalledGate, 1.0f, 1.5f, 10, 1.0f, false},
    {"walled-rest", PatWalledRest, 1.0f, 0.5f, 10, 0.9f, true},
    {"block", PatBlock, 3.0f, 3.0f, BLOCK_INTRO, 1.3f, true},
    {"switch", PatSwitch, 3.0f, 3.0f, SWITCH_INTRO, 1.3f, true},
    {"pendulum", PatPendulum, 3.0f, 3.0f, PENDULUM_INTRO, 1.95f, true},
    {"turret", PatTurret, 4.5f, 4.5f, TURRET_INTRO, 1.3f, true},
    {"random-turret", PatRandomTurret, 7.0f, 7.0f, RANDOM_TURRET_INTRO, 1.5f, true},
    {"cannon", PatCannon, 5.5f, 6.0f, CANNON_INTRO, 1.3f, true},
    {"switch-gate", PatSwitchGate, 1.5f, 2.0f, 21, 1.8f, true, true},
    {"block-pair", PatBlockPair, 1.5f, 2.0f, 41, 2.1f, true, true},
    {"sweep", PatSweep, 1.5f, 2.5f, 61, 1.3f, true, true},
    {"rest-between", PatRestBetween, 1.5f, 2.0f, 81, 2.3f, false, true},
    {"pendulum-gate", PatPendulumGate, 1.5f, 2.0f, 101, 2.3f, true, true},
    {"switch-pair", PatSwitchPair, 1.5f, 2.0f, 121, 2.1f, true, true},
    {"slider-gate", PatSliderGate, 1.5f, 2.0f, 141, 1.3f, false, true},
    {"block-switch", PatBlockSwitch, 1.5f, 2.0f, 161, 2.1f, true, true},
    {"sweep-pair", PatSweepPair, 1.5f, 2.5f, 181, 2.1f, true, true},
};

// Random guns go at the top of the climb, above every timed hazard: a player who waits on the
// floor below one for its sight to come up meets it late by a time nobody can plan, and above it
// there is then only the next gun's floor, the guard gate over its own floor, or the finish, so
// that no timed hazard is met out of its phase in the same rise.
void PlaceRandomTurretsOnTop(std::vector<const PatternEntry*>& patterns) {
  std::stable_partition(patterns.begin(), patterns.end(),
                        [](const PatternEntry* p) { return std::string(p->name) != "random-turret"; });
}

// The first stages each teach one idea with generous timing.
void TeachingStage(Builder& b, int n) {
  StageDesign& d = b.d;
  switch (n) {
    case 1:
      d.idea = "tap to climb to the finish line";
      break;
    case 2:
      d.idea = "one-way floors to rest on";
      b.FloorAt(5.2f);
      b.FloorAt(7.6f);
      break;
    case 3:
      d.idea = "red is deadly: walls frame the column";
      b.Walls(6.5f, 2.0f);
      break;
    case 4:
      d.idea = "a gate switches on and off";
      b.Gate(6.8f, 1.9f, 0.8f, 1.0f);
      break;
    case 5:
      d.idea = "wait on a floor for the gate to open";
      b.FloorAt(5.6f);
      b.Gate(6.45f, 1.5f, 1.2f, 0.6f);
      break;
    case 6:
      d.idea = "a slider crosses the column";
      b.Slider(6.8f, true, 1.6f, 1.6f, 1.4f);
      break;
    case 7:
      d.idea = "wait on a floor for the slider to pass";
      b.FloorAt(5.6f);
      b.Slider(6.5f, false, 1.5f, 1.3f, 1.5f);
      break;
    case 8:
      d.idea = "two gates, one after the other";
      b.Gate(5.3f, 1.9f, 0.7f, 0.9f);
      b.FloorAt(6.6f);
      b.Gate(7.5f, 1.8f, 0.8f, 1.4f);
      break;
    case 9:
      d.idea = "hover between two gates";
      b.Gate(5.6f, 1.6f, 1.2f, 0.5f);
      b.Gate(6.95f, 1.6f, 1.2f, 2.4f);
      break;
    default:
      d.idea = "two gates passed in one rise";
      b.Gate(6.0f, 1.6f, 1.0f, 0.8f);
      b.Gate(6.65f, 1.6f, 1.0f, 1.0f);
      break;
  }
}

// How play begins, as the game has it: the character standing on the display box, play starting
// this many frames after the stage is shown. The solver measures both and proves every stage, so
// these only aim the guard gate below; a stage it misses is redrawn.
constexpr float START_Y = 2.867f;
constexpr float CHARACTER_HALF_HEIGHT = 0.25f;
constexpr float JUMP_VELOCITY = 3.5f;
constexpr int FRAMES_SHOWN_BEFORE_PLAY = 23;
constexpr float FPS = 30.0f;
constexpr int STEPS_PER_FRAME = 4;

// When a climber tapping on every frame from the start of play overlaps the band [lo, hi], in
// seconds of play: the same integration as the game's (a tap is seen after its frame's steps).
std::pair<float, float> FranticCrossing(float lo, float hi) {
  const float step = 1.0f / (FPS * STEPS_PER_FRAME);
  float y = START_Y, v = 0.0f, enter = -1.0f;
  for (int m = 1; m <= 300; ++m) {
    for (int k = 0; k < STEPS_PER_FRAME; ++k) {
      v += -9.81f * step;
      y += v * step;
      if (y < START_Y) {
        y = START_Y;
        v = 0.0f;
      }
      const float t = static_cast<float>((m - 1) * STEPS_PER_FRAME + k + 1) * step;
      const bool overlaps = y + CHARACTER_HALF_HEIGHT > lo && y - CHARACTER_HALF_HEIGHT < hi;
      if (overlaps && enter < 0.0f) enter = t;
      if (!overlaps && enter >= 0.0f) return {enter, t};
    }
    v = JUMP_VELOCITY;
  }
  return {enter, enter};
}

}  // namespace

// The longest cycle the game finds in the design: gates' and sliders' loops and cannons' firing
// loops (their animations' lengths), and the rounds that switches and turrets say they have;
// capped at 10 s. Sliding blocks' and pendulums' rounds come out of the physics of a built stage,
// which a design does not have, and are left out.
float DesignPeriod(const StageDesign& d) {
  float longest = 0.0f;
  for (const Hazard& h : d.hazards) {
    switch (h.kind) {
      case Hazard::Kind::Gate:
      case Hazard::Kind::Slider:
      case Hazard::Kind::Cannon:
        longest = std::max(longest, h.period);
        break;
      case Hazard::Kind::Switch: {
        TurnCollide bar;
        bar.delay = h.delay;
        longest = std::max(longest, bar.CycleLength());
        break;
      }
      case Hazard::Kind::Turret:
      case Hazard::Kind::RandomTurret: {
        Turret turret;
        turret.isIntervalRandom = h.kind == Hazard::Kind::RandomTurret;
        longest = std::max(longest, turret.CycleLength());
        break;
      }
      default:
        break;
    }
  }
  return std::min(longest, 10.0f);
}

namespace {

// A gate at the top of the column, over a floor, whose loop is the stage's longest and which is
// open once a loop for about a sixth of it. It is timed so that a
// climber tapping on every frame meets it deadly at each of the four phases (a phase starts the
// hazards a quarter of the loop later), while a player waits on the floor for it to open. The
// other hazards alone cannot stop frantic tapping at every phase of a stage whose loops are
// short, and a stage that frantic tapping clears is no climb.
void GuardGate(Builder& b, float top) {
  StageDesign& d = b.d;
  DesignRandom& r = b.r;
  const float period =
      R3(std::clamp(std::max(5.2f, DesignPeriod(d)) * r.Range(1.0f, 1.08f), 5.2f, 10.0f));
  Hazard h;
  h.kind = Hazard::Kind::Gate;
  const float offset = r.Range(-0.5f, 0.5f);
  h.x = R3(COLUMN_X + offset);
  h.width = R3(2.0f * (std::fabs(offset) + CROSS_REACH) + r.Range(0.2f, 1.0f));
  // Above the patterns (from top up), over a floor to wait on.
  const float floorY = std::min(top + r.Range(0.0f, 0.08f), CONTENT_TOP - GUARD_ROOM + 0.05f);
  b.FloorAt(floorY);
  // High enough that landing on the floor (rising until the character's feet leave its
  // detection area, and the rise of the last tap) leaves room to time it: the wait begins safely.
  h.y = R3(floorY + r.Range(1.58f, 1.64f));
  h.height = BAR_HEIGHT;
  h.period = period;
  h.warn = 0.35f;
  const auto [enter, exit] = FranticCrossing(h.y - h.height * 0.5f, h.y + h.height * 0.5f);
  // The loop's time when the frantic climber enters the bar at phase 0; phase k adds k quarters
  // (rounded to frames, as the game rounds them).
  const float shown = static_cast<float>(FRAMES_SHOWN_BEFORE_PLAY) / FPS;
  auto quarter = [&](int k) {
    return std::round(static_cast<float>(k) * period / 4.0f * FPS) / FPS;
  };
  const float c0 = shown + enter;
  const float c3 = c0 + quarter(3);
  const float through = exit - enter;
  constexpr float AIM_MARGIN = 0.12f;
  // The opening fits between phase 3's crossing and phase 0's next one.
  const float gapStart = c3 + through + AIM_MARGIN;
  const float gapEnd = c0 + period - AIM_MARGIN;
  const float open = std::min(gapEnd - gapStart, 0.85f);
  const float openStart = gapStart + (gapEnd - gapStart - open) * 0.5f;
  // Deadly from the opening's end round to its start: onStart within the loop, onEnd past it
  // when the deadly part wraps.
  float onStart = std::fmod(openStart + open, period);
  float onEnd = onStart + period - open;
  h.onStart = R3(onStart);
  h.onEnd = R3(onEnd);
  d.hazards.push_back(h);
}

}  // namespace

std::uint32_t DesignRandom::Next() {
  // SplitMix64: the same numbers on every compiler and library.
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

float DesignRandom::Range(float a, float b) {
  const double u = static_cast<double>(Next()) / 4294967296.0;
  return static_cast<float>(a + (b - a) * u);
}

int DesignRandom::Int(int a, int b) {
  return a + static_cast<int>(Next() % static_cast<std::uint32_t>(b - a + 1));
}

namespace {

// The stage's difficulty: rising from 0 after the teaching stages to 1 at the last, in a
// saw-tooth of ten stages whose tenth, a breather, falls back.
float Difficulty(int n) {
  if (n <= 10) return 0.0f;
  const float base = static_cast<float>(n - 11) / static_cast<float>(STAGE_COUNT - 11);
  const int ten = (n - 1) % 10;
  const float tooth = ten == 9 ? -0.12f : 0.06f * (static_cast<float>(ten) / 8.0f - 0.5f);
  return std::clamp(base + tooth, 0.0f, 1.0f);
}

// The room the patterns may take, the guard gate's kept aside.
constexpr float PATTERN_ROOM = CONTENT_TOP - CONTENT_BOTTOM - GUARD_ROOM;

float Gap(float diff) { return Lerp(0.6f, 0.15f, diff); }

float HeightOf(const std::vector<const PatternEntry*>& patterns, float diff) {
  float height = 0.0f;
  for (const PatternEntry* p : patterns) height += p->maxHeight + Gap(diff);
  return height;
}

// The patterns of stage n, bottom to top: the same for every draw of the stage, so that the
// stages of a group can be told apart before any is solved.
std::vector<const PatternEntry*> PatternsOfStage(int n) {
  std::vector<const PatternEntry*> out;
  for (const PatternEntry& p : PATTERNS)
    if (p.firstStage == n && n > 10) {
      if (!p.opensGroup) return {&p};
      out.push_back(&p);
    }
  const float diff = Difficulty(n);
  DesignRandom r(static_cast<std::uint64_t>(n) * 15485863u + 17u);
  // Longer climbs with more patterns as the stages go on: two at first, up to six; a breather
  // holds two.
  const int wanted =
      n < 21 || IsBreather(n)
          ? 2
          : std::clamp(static_cast<int>(std::lround(Lerp(2.0f, 5.4f, diff))) + r.Int(0, 1), 2, 6);
  float height = HeightOf(out, diff);
  for (int guard = 0; guard < 40 && static_cast<int>(out.size()) < wanted; ++guard) {
    float total = 0.0f;
    for (const PatternEntry& p : PATTERNS)
      if (p.firstStage < n) total += Lerp(p.weightEasy, p.weightHard, diff);
    float pick = r.Range(0.0f, total);
    const PatternEntry* chosen = nullptr;
    for (const PatternEntry& p : PATTERNS) {
      if (p.firstStage >= n) continue;
      chosen = &p;
      pick -= Lerp(p.weightEasy, p.weightHard, diff);
      if (pick < 0.0f) break;
    }
    // The room each takes at most, with the widest gap after it.
    if (height + chosen->maxHeight + Gap(diff) > PATTERN_ROOM) continue;
    height += chosen->maxHeight + Gap(diff);
    out.push_back(chosen);
  }
  return out;
}

std::set<std::string> NamesOf(const std::vector<const PatternEntry*>& patterns) {
  std::set<std::string> names;
  for (const PatternEntry* p : patterns) names.insert(p->name);
  return names;
}

constexpr int GROUP = 20;

// The drawn patterns of stages 11..n, each changed where it would repeat the set of one of the
// 19 stages before it: the last pattern is swapped for another that fits, or dropped.
std::vector<const PatternEntry*> FinalPatterns(int n) {
  if (n <= 10) return {};
  std::vector<std::set<std::string>> sets;  // of stages 11, 12, ...
  std::vector<const PatternEntry*> patterns;
  for (int m = 11; m <= n; ++m) {
    std::set<std::set<std::string>> used;
    for (size_t k = sets.size() >= GROUP - 1 ? sets.size() - (GROUP - 1) : 0; k < sets.size(); ++k)
      used.insert(sets[k]);
    patterns = PatternsOfStage(m);
    const float diff = Difficulty(m);
    while (used.count(NamesOf(patterns)) != 0) {
      bool changed = false;
      const PatternEntry* last = patterns.back();
      for (const PatternEntry& p : PATTERNS) {
        if (p.firstStage >= m || &p == last) continue;
        std::vector<const PatternEntry*> other = patterns;
        other.back() = &p;
        if (HeightOf(other, diff) > PATTERN_ROOM || used.count(NamesOf(other)) != 0) continue;
        patterns = other;
        changed = true;
        break;
      }
      if (changed) break;
      if (patterns.size() == 1) break;
      patterns.pop_back();
    }
    sets.push_back(NamesOf(patterns));
  }
  return patterns;
}

}  // namespace

namespace {

// Whether a pattern holds one of the moving kinds (a sliding block, a switching bar, a pendulum,
// a turret or a cannon), as building it shows.
bool HoldsMovingKind(const PatternEntry& p) {
  StageDesign scratch;
  DesignRandom r(1);
  Builder b{scratch, r, 0.5f};
  p.build(b, CONTENT_BOTTOM);
  return std::any_of(scratch.hazards.begin(), scratch.hazards.end(), [](const Hazard& h) {
    return h.kind != Hazard::Kind::Gate && h.kind != Hazard::Kind::Slider &&
           h.kind != Hazard::Kind::Wall;
  });
}

// The patterns a draw of stage n is built from: its stage's, but from SHORTER_ATTEMPT on a stage
// of three or more leaves out its tallest pattern that neither opens its group of 20 nor holds a
// moving kind (a stage packed that full may hold no fair climb at all; the moving kinds keep
// their share of the stages).
std::vector<const PatternEntry*> DrawPatterns(int n, int attempt) {
  std::vector<const PatternEntry*> patterns = FinalPatterns(n);
  if (attempt < SHORTER_ATTEMPT || patterns.size() < 3) return patterns;
  const int groupFirst = (n - 1) / GROUP * GROUP + 1;
  auto tallest = patterns.end();
  for (auto it = patterns.begin(); it != patterns.end(); ++it) {
    if ((*it)->firstStage == groupFirst || HoldsMovingKind(**it)) continue;
    if (tallest == patterns.end() || (*it)->maxHeight > (*tallest)->maxHeight) tallest = it;
  }
  if (tallest != patterns.end()) patterns.erase(tallest);
  return patterns;
}

}  // namespace

std::vector<std::string> StagePatterns(int n, int attempt) {
  if (n <= 10) return {};
  std::vector<const PatternEntry*> patterns = DrawPatterns(n, attempt);
  std::vector<std::string> out;
  for (const PatternEntry* p : patterns) out.push_back(p->name);
  return out;
}

bool IsIntroduction(int n) {
  if (n <= 10) return false;
  const std::vector<const PatternEntry*> patterns = FinalPatterns(n);
  return patterns.size() == 1 && patterns.front()->firstStage == n;
}

bool IsBreather(int n) { return n > 10 && n % 10 == 0; }

StageDesign DesignStage(int n, int attempt, float pace) {
  StageDesign d;
  d.number = n;
  d.pace = n <= 10 ? 1.0f : R3(pace);
  DesignRandom r(static_cast<std::uint64_t>(n) * 7919u +
                 static_cast<std::uint64_t>(attempt) * 104729u);
  // Draws late in a stage's search, after every earlier one failed, are laid out as an easier
  // stage would be: longer openings, wider gaps.
  const float diff = Difficulty(n) * (attempt >= RELIEVED_ATTEMPT ? 0.6f : 1.0f);
  d.difficulty = diff;
  Builder b{d, r, diff};
  b.pace = d.pace;
  if (n <= 10) {
    TeachingStage(b, n);
    return d;
  }
  std::vector<const PatternEntry*> patterns = DrawPatterns(n, attempt);
  PlaceRandomTurretsOnTop(patterns);
  const bool intro = IsIntroduction(n);
  // A kind's first stage gives it room: slower, with longer rests.
  if (intro) b.ease = 1.35f;
  if (IsBreather(n)) b.ease = 1.2f;
  std::string idea;
  const bool guarded = attempt >= FIRST_GUARDED_ATTEMPT;
  float cursor = CONTENT_BOTTOM + (intro ? 1.2f : 0.0f);
  for (const PatternEntry* p : patterns) {
    const float used = p->build(b, cursor);
    cursor += used + r.Range(0.05f, Lerp(0.6f, 0.15f, diff));
    idea += idea.empty() ? p->name : std::string(" + ") + p->name;
  }
  if (intro) idea += " (introduced)";
  // The guard comes last so that the draws of the patterns stay those of the unguarded design.
  if (guarded) {
    GuardGate(b, cursor);
    idea += " + guard gate";
  }
  d.idea = idea;
  return d;
}

namespace {

nlohmann::json Vec(float x, float y) { return nlohmann::json::array({x, y}); }

// A stage's object: the template it is built from and what this one changes in it.
nlohmann::json Use(const std::string& templ, const std::string& name, float x, float y,
                   nlohmann::json overrides) {
  return {{"template", "Prefabs/Property/" + templ},
          {"name", name},
          {"position", Vec(x, y)},
          {"overrides", std::move(overrides)}};
}

nlohmann::json Sized(float w, float h) { return {{"size", Vec(w, h)}}; }

// A looping clip's timing, merged into the template's clip of that name.
nlohmann::json Clip(const std::string& clip, float length, nlohmann::json curves,
                    nlohmann::json events = nullptr) {
  nlohmann::json c = {{"length", length}, {"curves", std::move(curves)}};
  if (!events.is_null()) c["events"] = std::move(events);
  return {{"controller", {{"clips", {{clip, std::move(c)}}}}}};
}

// Frames: 0 off (a dim outline), 1 warning, 2 deadly.
nlohmann::json GateObject(const Hazard& h, const std::string& name) {
  nlohmann::json frameKeys = nlohmann::json::array();
  nlohmann::json events = nlohmann::json::array();
  const float warnAt = R3(std::max(0.0f, h.onStart - h.warn));
  if (h.onEnd > h.period) {
    // The deadly part wraps round the loop's end: deadly from its start, open from onEnd.
    const float offAt = R3(h.onEnd - h.period);
    frameKeys.push_back({{"time", 0}, {"value", 2}});
    frameKeys.push_back({{"time", offAt}, {"value", 0}});
    if (warnAt > offAt) frameKeys.push_back({{"time", warnAt}, {"value", 1}});
    frameKeys.push_back({{"time", h.onStart}, {"value", 2}});
    events.push_back({{"time", 0}, {"operation", "BoxTriggerEnabler"}, {"arg", true}});
    events.push_back({{"time", offAt}, {"operation", "BoxTriggerEnabler"}, {"arg", false}});
    events.push_back({{"time", h.onStart}, {"operation", "BoxTriggerEnabler"}, {"arg", true}});
  } else {
    frameKeys.push_back({{"time", 0}, {"value", warnAt <= 0.0f ? 1 : 0}});
    if (warnAt > 0.0f) frameKeys.push_back({{"time", warnAt}, {"value", 1}});
    frameKeys.push_back({{"time", h.onStart}, {"value", 2}});
    frameKeys.push_back({{"time", h.onEnd}, {"value", 0}});
    events.push_back({{"time", 0}, {"operation", "BoxTriggerEnabler"}, {"arg", false}});
    events.push_back({{"time", h.onStart}, {"operation", "BoxTriggerEnabler"}, {"arg", true}});
    events.push_back({{"time", h.onEnd}, {"operation", "BoxTriggerEnabler"}, {"arg", false}});
  }
  nlohmann::json collider = Sized(h.width, h.height);
  collider["enabled"] = h.onEnd > h.period;
  const nlohmann::json curves = nlohmann::json::array(
      {{{"property", "spriteFrame"}, {"interpolation", "step"}, {"keys", frameKeys}}});
  return Use("Gate", name, h.x, h.y,
             {{".",
               {{"BoxCollider2D", collider},
                {"SpriteRenderer", Sized(h.width, h.height)},
                {"Animator", Clip("Cycle", h.period, curves, events)}}}});
}

nlohmann::json SliderObject(const Hazard& h, const std::string& name) {
  const float a = h.hold1, b = R3(a + h.travel), c = R3(b + h.hold2);
  nlohmann::json keys = nlohmann::json::array({{{"time", 0}, {"value", Vec(h.x, h.y)}},
                                               {{"time", a}, {"value", Vec(h.x, h.y)}},
                                               {{"time", b}, {"value", Vec(h.x2, h.y)}},
                                               {{"time", c}, {"value", Vec(h.x2, h.y)}},
                                               {{"time", h.period}, {"value", Vec(h.x, h.y)}}});
  const nlohmann::json curves =
      nlohmann::json::array({{{"property", "position"}, {"keys", keys}}});
  return Use("Slider", name, h.x, h.y,
             {{".",
               {{"BoxCollider2D", Sized(h.width, h.height)},
                {"SpriteRenderer", Sized(h.width, h.height)},
                {"Animator", Clip("Run", h.period, curves)}}}});
}

nlohmann::json WallObject(const Hazard& h, const std::string& name) {
  return Use("Wall", name, h.x, h.y,
             {{".",
               {{"BoxCollider2D", Sized(h.width, h.height)},
                {"SpriteRenderer", Sized(h.width, h.height)}}}});
}

// A sliding block between two stops, centred between them.
nlohmann::json BlockObject(const Hazard& h, const std::string& name) {
  const float mid = R3((h.x + h.x2) * 0.5f);
  return Use("SlidingBlock", name, mid, h.y,
             {{"Block",
               {{"position", Vec(R3(h.start - mid), 0.0f)},
                {"BoxCollider2D", Sized(h.width, h.height)},
                {"MovingCollide",
                 {{"speed", h.speed}, {"delay", h.delay}, {"isGoingLeft", h.goingLeft}}},
                {"SpriteRenderer", Sized(h.width, h.height)}}},
              {"StopLeft", {{"position", Vec(R3(h.x - mid), 0.0f)}}},
              {"StopRight", {{"position", Vec(R3(h.x2 - mid), 0.0f)}}}});
}

nlohmann::json SwitchObject(const Hazard& h, const std::string& name) {
  nlohmann::json collider = Sized(h.width, h.height);
  collider["enabled"] = h.onEnabled;
  nlohmann::json look = Sized(h.width, 0.16f);
  look["frame"] = h.onEnabled ? 2 : 0;
  return Use("SwitchCollider", name, h.x, h.y,
             {{".",
               {{"BoxCollider2D", collider},
                {"TurnCollide", {{"onEnabled", h.onEnabled}, {"delay", h.delay}}},
                {"SpriteRenderer", look}}}});
}

// The arm reaches from the pivot down to the bob.
nlohmann::json PendulumObject(const Hazard& h, const std::string& name) {
  const float L = h.length;
  return Use("Pendulum", name, h.x, h.y,
             {{".",
               {{"Pendulum",
                 {{"leftPush", -h.push},
                  {"rightPush", h.push},
                  {"velocityThreshold", h.velocityThreshold},
                  {"velocityOffset", h.velocityOffset}}}}},
              {"Arm",
               {{"position", Vec(0.0f, R3(-L * 0.5f))}, {"SpriteRenderer", Sized(0.07f, L)}}},
              {"Bob", {{"position", Vec(0.0f, -L)}}}});
}

// A turret at the side, turned to face the column, its sight reaching the aim point.
nlohmann::json TurretObject(const Hazard& h, const std::string& name) {
  const float reach = R3(std::fabs(h.x2 - h.x));
  const float sight = R3(reach - 0.4f);
  nlohmann::json turret =
      Use("Turret", name, h.x, h.y,
          {{".", {{"Turret", {{"isIntervalRandom", h.kind == Hazard::Kind::RandomTurret}}}}},
           {"Laser",
            {{"position", Vec(R3(0.4f + sight * 0.5f), 0.02f)},
             {"SpriteRenderer", Sized(sight, 0.08f)}}},
           {"Aim", {{"position", Vec(reach, 0.02f)}}}});
  if (h.facingLeft) turret["rotation"] = 180;
  return turret;
}

// The firing loop swells the tube before each shot.
nlohmann::json CannonObject(const Hazard& h, const std::string& name) {
  const float p = h.period, at = h.shootAt;
  const nlohmann::json curves = nlohmann::json::array(
      {{{"property", "scale"},
        {"path", "Tube"},
        {"keys", nlohmann::json::array({{{"time", 0}, {"value", Vec(1.0f, 1.0f)}},
                                        {{"time", R3(at - 0.4f)}, {"value", Vec(1.0f, 1.0f)}},
                                        {{"time", R3(at - 0.1f)}, {"value", Vec(1.12f, 0.92f)}},
                                        {{"time", at}, {"value", Vec(0.9f, 1.1f)}},
                                        {{"time", p}, {"value", Vec(1.0f, 1.0f)}}})}}});
  const nlohmann::json events =
      nlohmann::json::array({{{"time", R3(at - 0.4f)}, {"operation", "PlayElectricSound"}},
                             {{"time", at}, {"operation", "Shoot"}}});
  return Use("GravCannon", name, h.x, h.y, {{".", {{"Animator", Clip("Fire", p, curves, events)}}}});
}

nlohmann::json FloorObject(const Floor& f, const std::string& name) {
  constexpr float THICKNESS = 0.1f;
  return Use("Floor", name, f.x, f.y,
             {{".", {{"BoxCollider2D", Sized(f.width, 2.0f * FLOOR_TRIGGER_REACH)}}},
              {"Solid", {{"BoxCollider2D", Sized(f.width, THICKNESS)}}},
              {"Look", {{"SpriteRenderer", Sized(f.width, 0.12f)}}}});
}

nlohmann::json FinishObject() {
  const float width = 2.0f * VIEW_HALF_WIDTH;
  return Use("Finish", "Finish", 0.0f, FINISH_Y,
             {{".",
               {{"BoxCollider2D", Sized(width, FINISH_HEIGHT)},
                {"SpriteRenderer", Sized(width, FINISH_HEIGHT)}}}});
}

// Numbers as the millimetres and milliseconds they stand for, not a float's binary tail.
void RoundNumbers(nlohmann::json& j) {
  if (j.is_number_float()) {
    j = std::round(j.get<double>() * 1000.0) / 1000.0;
  } else if (j.is_structured()) {
    for (auto& child : j) RoundNumbers(child);
  }
}

}  // namespace

nlohmann::json StageTemplate(const StageDesign& design) {
  nlohmann::json children = nlohmann::json::array();
  int gates = 0, sliders = 0, walls = 0, floors = 0, blocks = 0, switches = 0, pendulums = 0,
      turrets = 0, cannons = 0;
  for (const Floor& f : design.floors)
    children.push_back(FloorObject(f, "Floor" + std::to_string(++floors)));
  for (const Hazard& h : design.hazards) {
    switch (h.kind) {
      case Hazard::Kind::Gate:
        children.push_back(GateObject(h, "Gate" + std::to_string(++gates)));
        break;
      case Hazard::Kind::Slider:
        children.push_back(SliderObject(h, "Slider" + std::to_string(++sliders)));
        break;
      case Hazard::Kind::Wall:
        children.push_back(WallObject(h, "Wall" + std::to_string(++walls)));
        break;
      case Hazard::Kind::Block:
        children.push_back(BlockObject(h, "Block" + std::to_string(++blocks)));
        break;
      case Hazard::Kind::Switch:
        children.push_back(SwitchObject(h, "Switch" + std::to_string(++switches)));
        break;
      case Hazard::Kind::Pendulum:
        children.push_back(PendulumObject(h, "Pendulum" + std::to_string(++pendulums)));
        break;
      case Hazard::Kind::Turret:
      case Hazard::Kind::RandomTurret:
        children.push_back(TurretObject(h, "Turret" + std::to_string(++turrets)));
        break;
      case Hazard::Kind::Cannon:
        children.push_back(CannonObject(h, "Cannon" + std::to_string(++cannons)));
        break;
    }
  }
  children.push_back(FinishObject());
  nlohmann::json stage = {{"name", "Stage" + std::to_string(design.number)},
                          {"children", children}};
  RoundNumbers(stage);
  return stage;
}

std::string StageTemplateText(const StageDesign& design) {
  return StageTemplate(design).dump(1) + "\n";
}

}  // namespace upward::stagegen
