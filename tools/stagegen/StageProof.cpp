/*
 * Connects the stage solver to the running game: it reads the character's measurements, samples
 * how a stage's colliders block the climbing column over time, and plays recordings back.
 * RealGameContext bundles this into callbacks for the solver. The write callback puts a design's
 * template in the data folder, and the sample, prove and measure callbacks then find it there by
 * stage number, so the write has to come first. Sampling reduces collider shapes to spans of
 * heights of the character's centre, step by step. The last functions turn solutions into the
 * difficulty table's JSON and read a pace back from it.
 */
#include "StageProof.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Fairness.h"
#include "app/StageTest.h"
#include "hazards/DangerCollide.h"
#include "hazards/GravCannon.h"
#include "hazards/Turret.h"
#include "platform/GameObject.h"
#include "platform/physics/Collider2D.h"

namespace upward::stagegen {

// A folder that cannot be created is not reported here: ec is ignored, and opening the file then
// fails and gives false. Existing content is replaced.
bool WriteText(const std::string& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  return static_cast<bool>(out);
}

// An empty file gives an empty string, not nullopt, which is kept for a file that does not open.
std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<CharacterShape> ReadCharacterShape(const std::string& dataDir, std::string* error) {
  const std::string path = dataDir + "/Prefabs/Players/Player1.json";
  const auto text = ReadText(path);
  if (!text) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
  // test catches.
  const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.contains("components")) {
    if (error) *error = path + ": not a template";
    return std::nullopt;
  }
  CharacterShape shape;
  bool sized = false;
  for (const auto& c : j["components"]) {
    const std::string type = c.value("type", "");
    if (type == "BoxCollider2D" && c.contains("size")) {
      // The template holds full sizes while the model works with half extents, so a width of 0.4
      // becomes 0.2.
      shape.halfWidth = c["size"][0].get<float>() * 0.5f;
      shape.halfHeight = c["size"][1].get<float>() * 0.5f;
      // SpanOf takes the box to be centred on the character's position, so an offset other than
      // zero leaves sized false and the shape is refused. A missing offset counts as zero.
      sized = !c.contains("offset") || (c["offset"][0] == 0 && c["offset"][1] == 0);
    }
    if (type == "PlayerController") shape.jumpVelocity = c.value("jumpVelocity", 3.5f);
  }
  if (!sized) {
    if (error) *error = path + ": the model needs a centred box collider with a size";
    return std::nullopt;
  }
  return shape;
}

// Stage 1 is overwritten with its first draw at pace 1. The 0.2 second run need not clear
// anything, since just its starting figures are used; an error from the run is the one result that
// fails the measurement.
std::optional<PlaySetup> MeasurePlaySetup(const std::string& dataDir, std::string* error) {
  if (!WriteText(dataDir + "/Prefabs/Stages/Stage1.json", StageTemplateText(DesignStage(1)))) {
    if (error) *error = "cannot write into " + dataDir;
    return std::nullopt;
  }
  StageTestConfig config;
  config.dataDir = dataDir;
  config.stage = 1;
  config.timeLimit = 0.2;
  const StageTestResult r = RunStageTest(config);
  if (!r.error.empty()) {
    if (error) *error = r.error;
    return std::nullopt;
  }
  PlaySetup setup;
  setup.startY = r.startHeight;
  setup.framesShownBeforePlay = r.framesShownBeforePlay;
  return setup;
}

// Frame m becomes the middle of its interval. At 60 frames a second, for example, frame 6 would
// give 5.5 / 60 = 0.09167, stored as 0.0917. RecordingText writes the same formula to four
// decimals, so the two have to change together.
std::vector<double> TapTimes(const std::vector<int>& tapFrames) {
  std::vector<double> out;
  for (int m : tapFrames) {
    // To the recording's tenth of a millisecond, so that a tap shifted by a person's noise
    // falls in the frame it falls in when the recording is played.
    const double seconds = (m - 0.5) / StageModel::FRAMES_PER_SECOND;
    out.push_back(std::round(seconds * 10000.0) / 10000.0);
  }
  return out;
}

namespace {

// The heights of the character's centre, in its column, at which it overlaps the shape.
std::optional<YSpan> SpanOf(const ColliderShape2D& shape, float columnX, float hw, float hh) {
  if (shape.kind == ColliderShape2D::Kind::Circle) {
    // The horizontal distance from the circle's centre to the nearest side of the character's box,
    // or 0 when the centre lies within its width. With a radius of 0.5, a centre 0.6 from the
    // column and hw 0.2, dx is 0.4 and half is 0.3, so the span reaches hh + 0.3 each way.
    const float dx = std::max(0.0f, std::fabs(shape.center.x - columnX) - hw);
    if (dx >= shape.radius) return std::nullopt;
    const float half = std::sqrt(shape.radius * shape.radius - dx * dx);
    return YSpan{shape.center.y - hh - half, shape.center.y + hh + half};
  }
  // Separating axes of the character's box and a turned box: each gives an interval of heights.
  const float c = std::cos(shape.angle), s = std::sin(shape.angle);
  const float ex = shape.halfExtents.x, ey = shape.halfExtents.y;
  float lo = -1e9f, hi = 1e9f;
  auto axis = [&](float ax, float ay, float boxReach) {
    // Projection of the character's centre (columnX, y) minus the box's centre on (ax, ay).
    const float reach = hw * std::fabs(ax) + hh * std::fabs(ay) + boxReach;
    const float fixed = (columnX - shape.center.x) * ax;
    // On a horizontal axis the height plays no part: either the boxes are apart at every height or
    // the axis says nothing. When apart, hi drops to lo or below, and since later axes can only
    // raise lo and lower hi, the span stays empty.
    if (std::fabs(ay) < 1e-6f) {
      if (std::fabs(fixed) >= reach) hi = lo - 1.0f;
      return;
    }
    // Solves |fixed + (y - center.y) * ay| < reach for y. A negative ay turns the two ends round,
    // hence the swap.
    float a = (-reach - fixed) / ay + shape.center.y, b = (reach - fixed) / ay + shape.center.y;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
  };
  // Two axes from the character's box, then two from the turned box; the overlap must hold on all
  // four. For an unturned box centred on the column with ey 0.08 and hh 0.2, the span is its
  // centre height plus or minus 0.28.
  axis(1.0f, 0.0f, ex * std::fabs(c) + ey * std::fabs(s));
  axis(0.0f, 1.0f, ex * std::fabs(s) + ey * std::fabs(c));
  axis(c, s, ex);
  axis(-s, c, ey);
  if (!(hi > lo)) return std::nullopt;
  return YSpan{lo, hi};
}

void AddColliders(GameObject& object, float columnX, float hw, float hh, StepSpans& out) {
  std::vector<Collider2D*> colliders;
  object.GetComponentsInChildren<Collider2D>(colliders);
  for (Collider2D* c : colliders) {
    // A collider that is switched off at this step leaves no span, which is how a hazard's on and
    // off times enter the timeline.
    if (!c->isActiveAndEnabled() || !c->IsInWorld()) continue;
    GameObject& o = c->gameObject();
    // Triggers count as deadly by their DangerCollide component, other colliders by the Danger
    // tag. A solid collider carrying just the component would be recorded as something to stand
    // on.
    const bool deadly =
        c->isTrigger ? o.GetComponent<DangerCollide>() != nullptr : o.CompareTag("Danger");
    // Triggers that do not kill (finish line, floors' detection) hold nothing either.
    if (c->isTrigger && !deadly) continue;
    const std::optional<YSpan> span =
        SpanOf(c->WorldShape(), columnX, hw + SHAPE_SKIN, hh + SHAPE_SKIN);
    // No span means the shape misses the column at every height, as a wall beside it does.
    if (!span) continue;
    (deadly ? out.deadly : out.solid).push_back(*span);
  }
}

}  // namespace

std::optional<Timeline> SampleTimeline(const std::string& dataDir, int stage, int phase,
                                       CharacterShape shape, int maxFrames, double* period,
                                       std::string* error) {
  // Keyed by the run's own frame number, because the first frame of play is known only once the
  // run has returned.
  std::map<std::uint64_t, std::vector<StepSpans>> seen;
  StageTestConfig config;
  config.dataDir = dataDir;
  config.stage = stage;
  config.phase = phase;
  config.characterCollides = false;
  // One frame longer than the frames asked for.
  config.timeLimit = (maxFrames + 1) / static_cast<double>(StageModel::FRAMES_PER_SECOND);
  config.afterStep = [&](std::uint64_t frame, int step, GameObject& stageObject) {
    std::vector<StepSpans>& steps = seen[frame];
    // Grows to hold this step and never shrinks, so steps already recorded in the frame are kept.
    steps.resize(static_cast<size_t>(std::max<int>(static_cast<int>(steps.size()), step + 1)));
    StepSpans& spans = steps[static_cast<size_t>(step)];
    AddColliders(stageObject, COLUMN_X, shape.halfWidth, shape.halfHeight, spans);
    // Shots live at the scene root, outside their stage.
    std::vector<Turret*> turrets;
    stageObject.GetComponentsInChildren<Turret>(turrets);
    for (Turret* t : turrets)
      if (GameObject* shot = t->GetBullet(); shot != nullptr && shot->activeInHierarchy())
        AddColliders(*shot, COLUMN_X, shape.halfWidth, shape.halfHeight, spans);
    std::vector<GravCannon*> cannons;
    stageObject.GetComponentsInChildren<GravCannon>(cannons);
    for (GravCannon* g : cannons)
      if (GameObject* shot = g->GetGravBullet(); shot != nullptr && shot->activeInHierarchy())
        AddColliders(*shot, COLUMN_X, shape.halfWidth, shape.halfHeight, spans);
  };
  const StageTestResult r = RunStageTest(config);
  if (!r.error.empty()) {
    if (error) *error = r.error;
    return std::nullopt;
  }
  if (period) *period = r.period;
  Timeline t;
  for (int m = 1; m <= maxFrames; ++m) {
    // Play frame 1 is firstPlayFrame itself. Frames or steps that were not seen are filled with
    // empty spans, because StageModel finds step k of frame m at (m - 1) * STEPS_PER_FRAME + k and
    // a gap would shift everything after it.
    auto it = seen.find(r.firstPlayFrame + static_cast<std::uint64_t>(m - 1));
    for (int k = 0; k < StageModel::STEPS_PER_FRAME; ++k)
      t.steps.push_back(it != seen.end() && k < static_cast<int>(it->second.size())
                            ? it->second[static_cast<size_t>(k)]
                            : StepSpans{});
  }
  return t;
}

SolveContext RealGameContext(const std::string& dataDir, CharacterShape shape, PlaySetup setup,
                             bool measureFairness) {
  SolveContext c;
  c.shape = shape;
  c.setup = setup;
  // The sample callback keeps this copy. Raising maxFrames on the returned context would not
  // lengthen the timelines, and StageModel treats steps past their end as free of hazards.
  const int maxFrames = c.maxFrames;
  c.write = [dataDir](const StageDesign& design) {
    return WriteText(dataDir + "/Prefabs/Stages/Stage" + std::to_string(design.number) + ".json",
                     StageTemplateText(design));
  };
  c.sample = [dataDir, shape, maxFrames](const StageDesign& design, int phase,
                                         double* period) -> std::optional<Timeline> {
    return SampleTimeline(dataDir, design.number, phase, shape, maxFrames, period, nullptr);
  };
  c.prove = [dataDir](const StageDesign& design, int phase,
                      const std::vector<int>& taps) -> std::pair<bool, double> {
    StageTestConfig config;
    config.dataDir = dataDir;
    config.stage = design.number;
    config.phase = phase;
    config.taps = TapTimes(taps);
    config.timeLimit = 30.0;
    const StageTestResult r = RunStageTest(config);
    // A run that ends in an error counts as not cleared, so the solver moves on to another route.
    return {r.error.empty() && r.cleared, r.time};
  };
  // Without this callback the solver uses the model's noisy clears instead and leaves the
  // solution's measured flag false.
  if (measureFairness) {
    c.measure = [dataDir](const StageDesign& design, int phase, const std::vector<int>& taps,
                          int reach) -> std::optional<std::pair<int, int>> {
      fairness::Settings settings;
      settings.requiredReach = reach;
      // The small subtraction keeps rounding from raising the goal: 70 % of 40 trials is 28, but a
      // product a hair above 28 would otherwise become 29.
      settings.requiredClears =
          static_cast<int>(std::ceil(MIN_CLEAR_RATE * settings.trials - 1e-9));
      // Whether the goals are met decides, and the clear rate picks the draw; the figures are
      // upward_fairness's to write, from the recordings as committed.
      settings.stopAtGoal = true;
      settings.countEveryTrial = true;
      const fairness::PhaseFigures f =
          fairness::Measure(dataDir, design.number, phase, TapTimes(taps), settings);
      if (!f.clears || f.belowGoal) return std::nullopt;
      // SolveDraw divides both counts by 40 to get its clear rates, so those rates hold for 40
      // trials.
      return std::pair{f.noisyClears, f.wideNoisyClears};
    };
  }
  return c;
}

nlohmann::json DifficultyEntry(const StageSolution& s) {
  nlohmann::json phases = nlohmann::json::array();
  for (const PhaseSolution& p : s.phases) {
    nlohmann::json j = {{"phase", p.phase},
                        {"taps", p.tapFrames.size()},
                        {"slackFrames", p.marginFrames},
                        {"playTime", std::round(p.playTime * 1000.0) / 1000.0},
                        {"modelWindow", p.modelWindow},
                        {"modelNoisyClears", p.modelNoisyClears}};
    phases.push_back(j);
  }
  // Pace is kept to three decimals: 1.03 slowed twice by 0.85 is 0.744175 and is stored as 0.744,
  // the value PaceOf reads back.
  nlohmann::json entry = {{"stage", s.design.number},
                          {"idea", s.design.idea},
                          {"design", s.attempt},
                          {"pace", std::round(s.pace * 1000.0) / 1000.0},
                          {"period", std::round(s.period * 1000.0) / 1000.0},
                          {"phases", phases}};
  // Reproducing such a stage needs the same measure: it decides which routes are taken.
  if (s.measured) entry["measured"] = true;
  return entry;
}

float PaceOf(const nlohmann::json& entry) {
  // Lines written before hazards had a pace have none: they ran at 1.
  if (!entry.is_object() || !entry.contains("pace")) return 1.0f;
  const nlohmann::json& pace = entry["pace"];
  // Both limits are exclusive. Text, null or a number outside them gives a warning and a pace of
  // 1, so one bad line does not stop the caller.
  if (pace.is_number() && pace.get<double>() > 0.1 && pace.get<double>() < 10.0)
    return static_cast<float>(pace.get<double>());
  std::fprintf(stderr, "difficulty table: a stage's pace %s is no pace; taken as 1\n",
               pace.dump().c_str());
  return 1.0f;
}

nlohmann::json DifficultyTable(const std::vector<nlohmann::json>& entries) {
  std::vector<fairness::PhaseFigures> figures;
  for (const auto& e : entries) {
    // An entry without phases adds nothing to the group figures but still appears under stages.
    if (!e.contains("phases")) continue;
    for (const auto& p : e["phases"]) {
      fairness::PhaseFigures f = fairness::FromJson(p);
      f.stage = e.value("stage", 0);
      // DifficultyEntry writes no tightestWindow, so its phases count as unrecorded, and as not
      // cleared unless a clears value says otherwise.
      f.recorded = p.contains("tightestWindow");
      f.clears = p.value("clears", f.recorded);
      figures.push_back(f);
    }
  }
  return {{"figures",
           "per stage and phase, measured through the game headless: windows, each tap's count "
           "of consecutive frame offsets (0 included, at most 17) at which moving that tap alone "
           "still clears; tightestWindow, the smallest; noisyClears of trials, climbs that "
           "cleared with every tap shifted by a Gaussian of 30 ms"},
          {"groups", fairness::GroupSummary(figures)},
          {"stages", entries}};
}

}  // namespace upward::stagegen
