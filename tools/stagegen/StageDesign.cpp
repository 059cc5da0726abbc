#include "StageDesign.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace upward::stagegen {

namespace {

// Every figure a template holds is kept to a millisecond and a millimetre, so that the text
// written and the model solved are the same numbers.
float R3(float v) {
  return static_cast<float>(std::round(static_cast<double>(v) * 1000.0) / 1000.0);
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The world's width at the sides of the portrait view.
constexpr float kViewHalfWidth = 2.81f;
constexpr float kBarHeight = 0.16f;
// The character's half width, with room: bars that cross the column reach this far past it.
constexpr float kCrossReach = 0.5f;

struct Builder {
  StageDesign& d;
  DesignRandom& r;
  float diff;  // 0 easy .. 1 hard

  // Seconds a gate stays open and deadly in its loop.
  float OpenTime() { return Lerp(1.5f, 0.55f, diff) * r.Range(0.9f, 1.1f); }
  float OnTime() { return Lerp(0.7f, 1.4f, diff) * r.Range(0.85f, 1.15f); }

  Hazard& Gate(float y, float open, float on, float onStart) {
    Hazard h;
    h.kind = Hazard::Kind::Gate;
    const float offset = r.Range(-0.6f, 0.6f);
    h.x = R3(kColumnX + offset);
    h.width = R3(2.0f * (std::fabs(offset) + kCrossReach) + r.Range(0.2f, 1.2f));
    h.y = R3(y);
    h.height = kBarHeight;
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
    const float left = R3(-kViewHalfWidth + 0.3f);
    const float right = R3(kViewHalfWidth - 0.8f);
    h.x = fromLeft ? left : right;
    h.x2 = fromLeft ? right : left;
    h.y = R3(y);
    h.height = kBarHeight;
    h.travel = R3(travel);
    h.hold1 = R3(hold1);
    h.hold2 = R3(hold2);
    h.period = R3(h.hold1 + h.hold2 + 2.0f * h.travel);
    d.hazards.push_back(h);
    return d.hazards.back();
  }
  Hazard& Slider(float y) {
    const float travel = Lerp(1.6f, 0.9f, diff) * r.Range(0.9f, 1.1f);
    const float holds = Lerp(2.6f, 1.1f, diff) * r.Range(0.9f, 1.1f);
    const float split = r.Range(0.25f, 0.75f);
    return Slider(y, r.Int(0, 1) == 0, travel, holds * split, holds * (1.0f - split));
  }

  void Walls(float y, float height) {
    const float gap = Lerp(0.5f, 0.28f, diff) * r.Range(0.9f, 1.1f);
    const float innerLeft = kColumnX - 0.2f - gap;
    const float innerRight = kColumnX + 0.2f + gap;
    const float cut = r.Range(0.0f, 0.6f);  // walls need not reach the screen's edge
    for (int side = 0; side < 2; ++side) {
      Hazard h;
      h.kind = Hazard::Kind::Wall;
      const float a = side == 0 ? -kViewHalfWidth + cut : innerRight;
      const float b = side == 0 ? innerLeft : kViewHalfWidth - cut;
      h.x = R3((a + b) * 0.5f);
      h.width = R3(b - a);
      h.y = R3(y);
      h.height = R3(height);
      d.hazards.push_back(h);
    }
  }

  void FloorAt(float y) {
    Floor f;
    f.x = R3(kColumnX + r.Range(-0.2f, 0.2f));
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
  const float dy = b.r.Range(1.15f, 1.4f);
  const float open = b.OpenTime();
  const float on = b.OnTime() + 0.3f;
  const Hazard lower = b.Gate(base + 0.3f, open, on, b.r.Range(0.35f, open));
  // The upper gate opens only once the lower one has closed again: wait in the air between them.
  float upperStart = lower.onStart + open + b.r.Range(0.2f, 0.5f);
  while (upperStart > lower.period - on) upperStart -= lower.period;
  b.Gate(base + 0.3f + dy, open, on, std::max(upperStart, 0.35f));
  return 0.6f + dy;
}
float PatSliderPair(Builder& b, float base) {
  const float travel = Lerp(1.6f, 0.9f, b.diff) * b.r.Range(0.9f, 1.1f);
  const float holds = Lerp(2.4f, 1.0f, b.diff) * b.r.Range(0.9f, 1.1f);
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

struct PatternEntry {
  const char* name;
  Pattern build;
  float weightEasy, weightHard;
};

const PatternEntry kPatterns[] = {
    {"gate", PatGate, 3.0f, 1.0f},
    {"slider", PatSlider, 3.0f, 1.0f},
    {"floor-gate", PatFloorGate, 2.0f, 1.0f},
    {"floor-slider", PatFloorSlider, 2.0f, 1.0f},
    {"double-gate", PatDoubleGate, 0.5f, 3.0f},
    {"hover", PatHover, 0.3f, 2.5f},
    {"slider-pair", PatSliderPair, 0.5f, 3.0f},
    {"walled-gate", PatWalledGate, 1.0f, 2.0f},
    {"walled-rest", PatWalledRest, 1.0f, 0.5f},
};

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
      b.Gate(5.3f, 1.7f, 0.9f, 0.9f);
      b.FloorAt(6.6f);
      b.Gate(7.5f, 1.6f, 1.0f, 1.4f);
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

float SliderX(const Hazard& h, float t) {
  const float p = std::fmod(t, h.period);
  const float a = h.hold1, b = a + h.travel, c = b + h.hold2;
  if (p < a) return h.x;
  if (p < b) return h.x + (h.x2 - h.x) * (p - a) / h.travel;
  if (p < c) return h.x2;
  return h.x2 + (h.x - h.x2) * (p - c) / h.travel;
}

std::vector<std::pair<float, float>> DeadlyIntervals(const Hazard& h, float columnHalfWidth) {
  std::vector<std::pair<float, float>> out;
  if (h.kind == Hazard::Kind::Gate) {
    out.emplace_back(h.onStart, h.onEnd);
  } else if (h.kind == Hazard::Kind::Slider) {
    constexpr int kSamples = 4800;
    bool inside = false;
    float start = 0.0f;
    for (int i = 0; i <= kSamples; ++i) {
      const float t = h.period * static_cast<float>(i) / kSamples;
      const bool now =
          i < kSamples && std::fabs(SliderX(h, t) - kColumnX) < h.width * 0.5f + columnHalfWidth;
      if (now && !inside) start = t;
      if (!now && inside) out.emplace_back(start, t);
      inside = now;
    }
  }
  return out;
}

StageDesign DesignStage(int n, int attempt) {
  StageDesign d;
  d.number = n;
  DesignRandom r(static_cast<std::uint64_t>(n) * 7919u +
                 static_cast<std::uint64_t>(attempt) * 104729u);
  const float diff =
      n <= 10 ? 0.0f : static_cast<float>(n - 11) / static_cast<float>(kStageCount - 11);
  d.difficulty = diff;
  Builder b{d, r, diff};
  if (n <= 10) {
    TeachingStage(b, n);
    return d;
  }
  std::string idea;
  float cursor = kContentBottom;
  for (int guard = 0; guard < 12; ++guard) {
    float total = 0.0f;
    for (const PatternEntry& p : kPatterns) total += Lerp(p.weightEasy, p.weightHard, diff);
    float pick = r.Range(0.0f, total);
    const PatternEntry* chosen = &kPatterns[0];
    for (const PatternEntry& p : kPatterns) {
      pick -= Lerp(p.weightEasy, p.weightHard, diff);
      if (pick < 0.0f) {
        chosen = &p;
        break;
      }
    }
    // Heights a pattern may take; stop once the next one would not fit under the finish line.
    const float before = cursor;
    StageDesign trial = d;
    Builder tb{trial, r, diff};
    const float used = chosen->build(tb, cursor);
    if (cursor + used > kContentTop) break;
    d = std::move(trial);
    cursor = before + used + r.Range(0.05f, Lerp(0.6f, 0.15f, diff));
    idea += idea.empty() ? chosen->name : std::string(" + ") + chosen->name;
  }
  d.idea = idea;
  return d;
}

namespace {

nlohmann::json Vec(float x, float y) { return nlohmann::json::array({x, y}); }

nlohmann::json Sprite(const std::string& path, float w, float h) {
  return {{"type", "SpriteRenderer"}, {"sprite", path}, {"size", Vec(w, h)}, {"sortingLayer", 10}};
}

nlohmann::json GateObject(const Hazard& h, const std::string& name) {
  // Frames: 0 off (a dim outline), 1 warning, 2 deadly.
  nlohmann::json frameKeys = nlohmann::json::array();
  const float warnAt = R3(std::max(0.0f, h.onStart - h.warn));
  frameKeys.push_back({{"time", 0}, {"value", warnAt <= 0.0f ? 1 : 0}});
  if (warnAt > 0.0f) frameKeys.push_back({{"time", warnAt}, {"value", 1}});
  frameKeys.push_back({{"time", h.onStart}, {"value", 2}});
  frameKeys.push_back({{"time", h.onEnd}, {"value", 0}});
  nlohmann::json events = nlohmann::json::array();
  events.push_back({{"time", 0}, {"operation", "BoxTriggerEnabler"}, {"arg", false}});
  events.push_back({{"time", h.onStart}, {"operation", "BoxTriggerEnabler"}, {"arg", true}});
  events.push_back({{"time", h.onEnd}, {"operation", "BoxTriggerEnabler"}, {"arg", false}});
  nlohmann::json clip = {
      {"length", h.period},
      {"loop", true},
      {"curves",
       nlohmann::json::array(
           {{{"property", "spriteFrame"}, {"interpolation", "step"}, {"keys", frameKeys}}})},
      {"events", events}};
  nlohmann::json sprite = Sprite("Sprites/Stages/GateOff", h.width, h.height);
  sprite["frames"] = {"Sprites/Stages/GateOff", "Sprites/Stages/GateWarn", "Sprites/Stages/GateOn"};
  return {
      {"name", name},
      {"position", Vec(h.x, h.y)},
      {"components",
       nlohmann::json::array(
           {{{"type", "BoxCollider2D"},
             {"enabled", false},
             {"size", Vec(h.width, h.height)},
             {"isTrigger", true}},
            {{"type", "DangerCollide"}},
            sprite,
            {{"type", "Animator"},
             {"controller",
              {{"clips", {{"Cycle", clip}}},
               {"states", nlohmann::json::array({{{"name", "Cycle"}, {"clip", "Cycle"}}})}}}}})}};
}

nlohmann::json SliderObject(const Hazard& h, const std::string& name) {
  const float a = h.hold1, b = R3(a + h.travel), c = R3(b + h.hold2);
  nlohmann::json keys = nlohmann::json::array({{{"time", 0}, {"value", Vec(h.x, h.y)}},
                                               {{"time", a}, {"value", Vec(h.x, h.y)}},
                                               {{"time", b}, {"value", Vec(h.x2, h.y)}},
                                               {{"time", c}, {"value", Vec(h.x2, h.y)}},
                                               {{"time", h.period}, {"value", Vec(h.x, h.y)}}});
  nlohmann::json clip = {
      {"length", h.period},
      {"loop", true},
      {"curves", nlohmann::json::array({{{"property", "position"}, {"keys", keys}}})}};
  return {{"name", name},
          {"position", Vec(h.x, h.y)},
          {"components",
           nlohmann::json::array(
               {{{"type", "BoxCollider2D"}, {"size", Vec(h.width, h.height)}, {"isTrigger", true}},
                {{"type", "DangerCollide"}},
                Sprite("Sprites/Stages/Slider", h.width, h.height),
                {{"type", "Animator"},
                 {"controller",
                  {{"clips", {{"Run", clip}}},
                   {"states", nlohmann::json::array({{{"name", "Run"}, {"clip", "Run"}}})}}}}})}};
}

nlohmann::json WallObject(const Hazard& h, const std::string& name) {
  return {{"name", name},
          {"position", Vec(h.x, h.y)},
          {"components",
           nlohmann::json::array(
               {{{"type", "BoxCollider2D"}, {"size", Vec(h.width, h.height)}, {"isTrigger", true}},
                {{"type", "DangerCollide"}},
                Sprite("Sprites/Stages/Wall", h.width, h.height)})}};
}

nlohmann::json FloorObject(const Floor& f, const std::string& name) {
  constexpr float kThickness = 0.1f;
  return {{"name", name},
          {"position", Vec(f.x, f.y)},
          {"components",
           nlohmann::json::array({{{"type", "BoxCollider2D"},
                                   {"size", Vec(f.width, 2.0f * kFloorTriggerReach)},
                                   {"isTrigger", true}},
                                  {{"type", "InvisFloor"}, {"box", "Solid"}, {"trigger", "."}}})},
          {"children",
           nlohmann::json::array(
               {{{"name", "Solid"},
                 {"position", Vec(0.0f, -kThickness * 0.5f)},
                 {"components", nlohmann::json::array({{{"type", "BoxCollider2D"},
                                                        {"size", Vec(f.width, kThickness)}}})}},
                {{"name", "Look"},
                 {"position", Vec(0.0f, -0.06f)},
                 {"components",
                  nlohmann::json::array({Sprite("Sprites/Stages/Floor", f.width, 0.12f)})}}})}};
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
  int gates = 0, sliders = 0, walls = 0, floors = 0;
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
    }
  }
  const float finishWidth = 2.0f * kViewHalfWidth;
  children.push_back(
      {{"name", "Finish"},
       {"position", Vec(0.0f, kFinishY)},
       {"components",
        nlohmann::json::array({{{"type", "BoxCollider2D"},
                                {"size", Vec(finishWidth, kFinishHeight)},
                                {"isTrigger", true}},
                               {{"type", "FinishCollide"}},
                               Sprite("Sprites/Stages/Finish", finishWidth, kFinishHeight)})}});
  nlohmann::json stage = {{"name", "Stage" + std::to_string(design.number)},
                          {"children", children}};
  RoundNumbers(stage);
  return stage;
}

std::string StageTemplateText(const StageDesign& design) {
  return StageTemplate(design).dump(1) + "\n";
}

}  // namespace upward::stagegen
