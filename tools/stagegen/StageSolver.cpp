#include "StageSolver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

namespace upward::stagegen {

namespace {

constexpr float GRAVITY = -9.81f;
constexpr float STEP = 1.0f / (StageModel::FRAMES_PER_SECOND * StageModel::STEPS_PER_FRAME);
constexpr float FINISH_BOTTOM = FINISH_Y - FINISH_HEIGHT * 0.5f;
constexpr float FRAME = 1.0f / StageModel::FRAMES_PER_SECOND;
constexpr double FRAMES_PER_SECOND_D = StageModel::FRAMES_PER_SECOND;
// Recordings tap as a quick player can, at most six times a second, not on every frame.
constexpr int MIN_TAP_GAP = 5;
// The earliest frame of play a recording taps in.
constexpr int FIRST_TAP_FRAME = 6;

// The search widens every deadly part of the stage by up to this many frames each side in time,
// and by this much in space, so that what it finds survives the model's small errors.
constexpr int MAX_SLACK_FRAMES = 8;
// Applied by the search even at zero slack, so a route found there still passes hazards at this
// distance.
constexpr float SPACE_MARGIN = 0.05f;

// Sorts by lower end and joins in place: {1,3}, {2,5}, {6,7} becomes {1,5}, {6,7}. The write
// position never overtakes the read position, so no span is overwritten before it is read. Spans
// that merely touch are joined too; otherwise their shared border would count as free, because
// Inside excludes the ends.
void Merge(std::vector<YSpan>& spans) {
  std::sort(spans.begin(), spans.end(), [](const YSpan& a, const YSpan& b) { return a.lo < b.lo; });
  size_t out = 0;
  for (const YSpan& s : spans) {
    if (out > 0 && s.lo <= spans[out - 1].hi) {
      spans[out - 1].hi = std::max(spans[out - 1].hi, s.hi);
    } else {
      spans[out++] = s;
    }
  }
  spans.resize(out);
}

bool Inside(const std::vector<YSpan>& spans, float y) {
  for (const YSpan& s : spans)
    if (y > s.lo && y < s.hi) return true;
  return false;
}

}  // namespace

StageModel::StageModel(const StageDesign& design, const Timeline& timeline, CharacterShape shape,
                       PlaySetup setup, Margins margins)
    : shape_(shape), setup_(setup), margins_(margins), floors_(design.floors) {
  const int n = static_cast<int>(timeline.steps.size());
  // A slack of 2 frames gives 2 * STEPS_PER_FRAME entries each way. A hazard is then deadly from
  // that long before it arrives until that long after it has left, so a route through it tolerates
  // being early or late by as much.
  const int reach = std::max(0, static_cast<int>(std::lround(margins.time / STEP)));
  deadly_.resize(static_cast<size_t>(n));
  solid_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::vector<YSpan>& d = deadly_[static_cast<size_t>(i)];
    for (int j = std::max(0, i - reach); j <= std::min(n - 1, i + reach); ++j)
      for (const YSpan& s : timeline.steps[static_cast<size_t>(j)].deadly)
        d.push_back({s.lo - margins.space, s.hi + margins.space});
    Merge(d);
    // Solid spans are taken without margins, since the character rests exactly on their ends;
    // widening them would change where it stands and when it lands.
    solid_[static_cast<size_t>(i)] = timeline.steps[static_cast<size_t>(i)].solid;
  }
}

// Advances the state through one frame, counted from 1, and stops at the first step that ends the
// climb. Within a step the order matters: move, land on ground and floors, settle against solids,
// then test for death and last for the finish. The deadly test thus sees the corrected height, and
// a step that both touches a hazard and reaches the finish counts as a death.
StageModel::Step StageModel::Physics(State& s, int frame) const {
  const float hh = shape_.halfHeight;
  const float groundTop = setup_.startY - hh;
  for (int k = 0; k < STEPS_PER_FRAME; ++k) {
    const size_t index = static_cast<size_t>((frame - 1) * STEPS_PER_FRAME + k);
    const float yBefore = s.y;
    const float bottomBefore = s.y - hh;
    // Speed is updated before height, so the height uses the new speed. Swapping the two lines
    // would raise every jump slightly and put the model out of line with routes found so far.
    s.v += GRAVITY * STEP;
    s.y += s.v * STEP;
    const float bottom = s.y - hh;
    // Landing needs a downward move that crosses the surface within this step. The small tolerance
    // lets a character already resting there, whose stored height may be off by rounding, be
    // caught again on the next step.
    if (s.v <= 0.0f && bottomBefore >= groundTop - 1e-4f && bottom < groundTop) {
      s.y = groundTop + hh;
      s.v = 0.0f;
    }
    // Floors are one-way, with one bit each for being solid and for touching the trigger zone; the
    // masks have room for 32. The solid bit changes only when the character enters or leaves the
    // zone, by the side its centre is on. Jumping from below enters with the centre under the
    // floor, which turns it off; leaving above turns it on, and the next fall lands. Both masks
    // start at zero, so a floor carries nothing until it has been passed.
    for (size_t i = 0; i < floors_.size() && i < 32; ++i) {
      const Floor& f = floors_[i];
      const std::uint32_t bit = 1u << i;
      if ((s.floorOn & bit) != 0 && s.v <= 0.0f && bottomBefore >= f.y - 1e-4f && s.y - hh < f.y) {
        s.y = f.y + hh;
        s.v = 0.0f;
      }
      const bool overlap = s.y + hh > f.y - FLOOR_TRIGGER_REACH - SHAPE_SKIN &&
                           s.y - hh < f.y + FLOOR_TRIGGER_REACH + SHAPE_SKIN;
      // The landing test above has already used the bit from earlier steps, so a floor switched on
      // here can first carry the character in the next step.
      if (overlap != ((s.inTrigger & bit) != 0)) {
        s.inTrigger ^= bit;
        if (s.y >= f.y) {
          s.floorOn |= bit;
        } else {
          s.floorOn &= ~bit;
        }
      }
    }
    // Past the end of the timeline nothing is solid or deadly, leaving just ground, floors and
    // finish.
    if (index < solid_.size()) {
      for (const YSpan& b : solid_[index]) {
        // These spans already include the character's half height, so its centre is set straight
        // to the span's end. The height before the step tells which side it came from.
        if (!(s.y > b.lo && s.y < b.hi)) continue;
        if (s.v <= 0.0f && yBefore >= b.hi - 1e-3f) {
          s.y = b.hi;  // lands on it
          s.v = 0.0f;
        } else if (s.v > 0.0f && yBefore <= b.lo + 1e-3f) {
          s.y = b.lo;  // bumps its head
          s.v = 0.0f;
        } else {
          return Step::Died;  // it appeared around the character: no route goes there
        }
      }
    }
    if (index < deadly_.size() && Inside(deadly_[index], s.y)) return Step::Died;
    if (s.y + hh > FINISH_BOTTOM) return Step::Cleared;
  }
  return Step::Alive;
}

// A tap takes effect after its frame's physics, so a tap on frame 3 first changes the height in
// frame 4. It replaces the speed instead of adding to it, and needs no ground underfoot. The
// frames are sorted on a copy; duplicates act as one tap and frames below 1 are ignored. Heights
// are appended, one per frame played, including the last.
ModelOutcome StageModel::Play(const std::vector<int>& tapFrames, int maxFrames,
                              std::vector<float>* heights) const {
  std::vector<int> taps = tapFrames;
  std::sort(taps.begin(), taps.end());
  State s;
  s.y = setup_.startY;
  size_t next = 0;
  ModelOutcome out;
  for (int m = 1; m <= maxFrames; ++m) {
    out.frames = m;
    const Step r = Physics(s, m);
    if (heights != nullptr) heights->push_back(s.y);
    if (r == Step::Died) {
      out.died = true;
      return out;
    }
    if (r == Step::Cleared) {
      out.cleared = true;
      return out;
    }
    bool tap = false;
    while (next < taps.size() && taps[next] <= m) {
      tap = tap || taps[next] == m;
      ++next;
    }
    if (tap) s.v = shape_.jumpVelocity;
  }
  return out;
}

std::optional<std::vector<int>> StageModel::Search(int maxFrames, size_t maxStatesPerFrame,
                                                   std::vector<std::vector<int>>* more,
                                                   int extraFrames, size_t maxRoutes) const {
  struct Node {
    State s;
    int parent;
    bool tap;
    int taps;
    int sinceTap;  // frames since the last tap, counted up to MIN_TAP_GAP
  };
  std::vector<Node> nodes;
  // The first tap comes some frames into play, so that a person's early error does not fall
  // before play starts, where it is lost.
  nodes.push_back({State{setup_.startY, 0.0f, 0, 0}, -1, false, 0, MIN_TAP_GAP - FIRST_TAP_FRAME});
  std::vector<int> layer{0};
  std::vector<int> nextLayer;
  std::unordered_map<std::uint64_t, int> seen;
  std::optional<std::vector<int>> first;
  int lastFrame = maxFrames;
  for (int m = 1; m <= lastFrame && !layer.empty(); ++m) {
    nextLayer.clear();
    seen.clear();
    for (int index : layer) {
      State s = nodes[static_cast<size_t>(index)].s;
      const Step r = Physics(s, m);
      if (r == Step::Died) continue;
      if (r == Step::Cleared) {
        std::vector<int> taps;
        for (int i = index, frame = m - 1; i > 0; i = nodes[static_cast<size_t>(i)].parent, --frame)
          if (nodes[static_cast<size_t>(i)].tap) taps.push_back(frame);
        std::reverse(taps.begin(), taps.end());
        if (more == nullptr) return taps;
        if (!first) {
          first = taps;
          lastFrame = std::min(maxFrames, m + extraFrames);
        }
        if (more->size() < maxRoutes) more->push_back(std::move(taps));
        continue;
      }
      const int baseTaps = nodes[static_cast<size_t>(index)].taps;
      const int since = std::min(nodes[static_cast<size_t>(index)].sinceTap + 1, MIN_TAP_GAP);
      for (int tap = 0; tap < 2; ++tap) {
        if (tap == 1 && since < MIN_TAP_GAP) continue;
        const int sinceNow = tap == 1 ? 0 : since;
        State t = s;
        if (tap == 1) t.v = shape_.jumpVelocity;
        const auto qy = static_cast<std::int64_t>(std::lround(t.y * 250.0f));
        const auto qv = static_cast<std::int64_t>(std::lround(t.v * 50.0f));
        const std::uint64_t key = (static_cast<std::uint64_t>(qy & 0xFFFFF) << 44) ^
                                  (static_cast<std::uint64_t>(qv & 0xFFF) << 32) ^
                                  (static_cast<std::uint64_t>(t.floorOn & 0xFFFF) << 16) ^
                                  (t.inTrigger & 0xFFFF) ^
                                  (static_cast<std::uint64_t>(sinceNow) << 60);
        const int taps = baseTaps + tap;
        auto [it, inserted] = seen.try_emplace(key, static_cast<int>(nodes.size()));
        if (!inserted) {
          Node& old = nodes[static_cast<size_t>(it->second)];
          if (old.taps > taps) old = {t, index, tap == 1, taps, sinceNow};
          continue;
        }
        nodes.push_back({t, index, tap == 1, taps, sinceNow});
        nextLayer.push_back(it->second);
      }
    }
    if (nextLayer.size() > maxStatesPerFrame) {
      // Keep those standing on a floor (a route that waits there for a hazard's rhythm is the
      // one a player can follow), then the highest climbers, and among equals the calmer ones.
      std::stable_sort(nextLayer.begin(), nextLayer.end(), [&](int a, int b) {
        const Node& na = nodes[static_cast<size_t>(a)];
        const Node& nb = nodes[static_cast<size_t>(b)];
        const bool restA = na.s.v == 0.0f, restB = nb.s.v == 0.0f;
        if (restA != restB) return restA;
        if (na.s.y != nb.s.y) return na.s.y > nb.s.y;
        return na.taps < nb.taps;
      });
      nextLayer.resize(maxStatesPerFrame);
    }
    std::swap(layer, nextLayer);
  }
  return first;
}

int MinReachFrames(int n) { return n <= 10 ? 4 : 2; }

float NominalPace(int n) {
  if (n <= 20) return 1.0f;
  return 1.0f + 0.03f * static_cast<float>((n - 1) / 20);
}

ClearBand TargetClearBand(int n) {
  // The teaching stages take what their one design gives; from there the middle of the band
  // falls group by group of 20 to about a third in the last one. Within each ten stages it
  // falls to the ninth, and the tenth is a breather.
  if (n <= 10) return {0.0, 1.0};
  const int group = (n - 1) / 20;
  double centre = 0.66 - 0.036 * group;
  const int ten = (n - 1) % 10;  // 0 .. 9
  if (ten == 9) {
    centre += 0.08;
  } else {
    centre += 0.04 - 0.08 * ten / 8.0;
  }
  return {std::max(0.05, centre - 0.05), std::min(1.0, centre + 0.05)};
}

namespace {

// How far each tap may move alone on the model, each way, up to maxReach frames.
std::pair<int, int> ModelReach(const StageModel& exact, const std::vector<int>& taps, size_t i,
                               int maxFrames, int maxReach) {
  int reach[2] = {0, 0};
  for (int side = 0; side < 2; ++side) {
    const int dir = side == 0 ? -1 : 1;
    for (int d = 1; d <= maxReach; ++d) {
      std::vector<int> moved = taps;
      moved[i] += dir * d;
      if (moved[i] < 1 || !exact.Play(moved, maxFrames).cleared) break;
      ++reach[side];
    }
  }
  return {reach[0], reach[1]};
}

// The route with each tap moved to the middle of the frames it may move to alone on the model:
// a person's timing errs either way, so a tap with room on one side only is moved into it.
std::vector<int> CentredTaps(const StageModel& exact, std::vector<int> taps, int maxFrames) {
  constexpr int MIN_GAP = 3;
  for (int pass = 0; pass < 2; ++pass) {
    bool moved = false;
    for (size_t i = 0; i < taps.size(); ++i) {
      const auto [earlier, later] = ModelReach(exact, taps, i, maxFrames, 8);
      int shift = (later - earlier) / 2;
      if (shift < 0 && i > 0) shift = std::max(shift, taps[i - 1] + MIN_GAP - taps[i]);
      if (shift > 0 && i + 1 < taps.size())
        shift = std::min(shift, taps[i + 1] - MIN_GAP - taps[i]);
      if (shift == 0 || taps[i] + shift < 1) continue;
      taps[i] += shift;
      moved = true;
    }
    if (!moved) break;
  }
  return taps;
}

// The first phase's climb after the wait that suits this phase best, when the model finds it
// fair and the real game confirms it: of the waits up to one period that let the climb through
// on the model, the middle of each longest run of them is tried, a wait whose neighbours clear
// too being the one a person's waiting hits.
std::optional<PhaseSolution> SharedRoute(int n, const StageDesign& design, int phase,
                                         const StageModel& exact, const PhaseSolution& first,
                                         double period, int reach, const SolveContext& context,
                                         const std::vector<int>& every) {
  const int periodFrames =
      std::max(1, static_cast<int>(std::lround(period * StageModel::FRAMES_PER_SECOND)));
  auto waited = [&](int wait) {
    std::vector<int> taps = first.tapFrames;
    for (int& m : taps) m += wait;
    return taps;
  };
  std::vector<bool> clears(static_cast<size_t>(periodFrames) + 1);
  for (int w = 0; w <= periodFrames; ++w)
    clears[static_cast<size_t>(w)] = exact.Play(waited(w), context.maxFrames).cleared;
  std::vector<std::pair<int, int>> runs;  // (length, middle)
  for (int w = 0; w <= periodFrames;) {
    if (!clears[static_cast<size_t>(w)]) {
      ++w;
      continue;
    }
    int end = w;
    while (end + 1 <= periodFrames && clears[static_cast<size_t>(end + 1)]) ++end;
    runs.emplace_back(end - w + 1, (w + end) / 2);
    w = end + 1;
  }
  std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
    return a.first > b.first;
  });
  for (size_t r = 0; r < runs.size() && r < 3; ++r) {
    const std::vector<int> taps = CentredTaps(exact, waited(runs[r].second), context.maxFrames);
    const ModelFigures model = ModelFairness(exact, taps, context.maxFrames, n, phase);
    if (model.tightestReach < reach || model.noisyClears < context.modelClearRate * model.trials)
      continue;
    PhaseSolution p;
    p.phase = phase;
    p.tapFrames = taps;
    p.marginFrames = first.marginFrames;
    if (context.prove) {
      const auto [cleared, time] = context.prove(design, phase, taps);
      if (!cleared) continue;
      p.playTime = time;
      if (n >= FIRST_GUARDED_STAGE && context.prove(design, phase, every).first) return std::nullopt;
    }
    p.noisyClears = p.noisyClears60 = model.noisyClears;
    if (context.measure) {
      const auto clearsInGame = context.measure(design, phase, taps, reach);
      if (!clearsInGame) continue;
      std::tie(p.noisyClears, p.noisyClears60) = *clearsInGame;
    }
    p.modelWindow = model.tightest;
    p.modelNoisyClears = model.noisyClears;
    return p;
  }
  return std::nullopt;
}

// Problems that no other draw mends.
bool Fatal(const StageSolution& s) {
  return s.problem == "cannot write the template" || s.problem == "the stage cannot be sampled";
}

// One draw of stage n solved at every phase with every tap's reach at least `reach` frames
// each way, or the reason it is dropped in `dropped`.
StageSolution SolveDraw(int n, int attempt, float pace, const SolveContext& context, int reach,
                        std::map<std::string, int>& dropped) {
  StageSolution s;
  std::vector<int> every;
  for (int m = 1; m <= context.maxFrames; ++m) every.push_back(m);
  StageDesign design = DesignStage(n, attempt, pace);
  if (context.write && !context.write(design)) {
    s.problem = "cannot write the template";
    return s;
  }
  s.design = design;
  s.attempt = attempt;
  s.pace = design.pace;
  // Every phase sampled first: a draw that tapping on every frame clears at any phase is
  // dropped before any search.
  std::vector<Timeline> timelines;
  for (int phase = 0; phase < PHASES; ++phase) {
    double period = 0.0;
    std::optional<Timeline> timeline =
        context.sample ? context.sample(design, phase, &period) : std::nullopt;
    if (!timeline) {
      s.problem = "the stage cannot be sampled";
      return s;
    }
    s.period = period;
    const StageModel exact(design, *timeline, context.shape, context.setup, {});
    if (n >= FIRST_GUARDED_STAGE && exact.Play(every, context.maxFrames).cleared) {
      ++dropped["tapping on every frame clears"];
      s.problem = "dropped";
      return s;
    }
    timelines.push_back(std::move(*timeline));
    // With no period every phase is the same climb.
    if (period <= 0.0) break;
  }
  for (int phase = 0; phase < PHASES; ++phase) {
    if (phase >= static_cast<int>(timelines.size())) {
      PhaseSolution same = s.phases.front();
      same.phase = phase;
      s.phases.push_back(same);
      continue;
    }
    const Timeline* timeline = &timelines[static_cast<size_t>(phase)];
    const StageModel exact(design, *timeline, context.shape, context.setup, {});
    if (phase > 0 && !s.phases.empty()) {
      // A player who has seen the stage's rhythm waits on the floor for it: the first phase's
      // climb after a wait, where one serves, is this phase's recording too.
      std::optional<PhaseSolution> shared = SharedRoute(n, design, phase, exact, s.phases.front(),
                                                        s.period, reach, context, every);
      if (shared) {
        s.phases.push_back(std::move(*shared));
        continue;
      }
    }
    // A draw with no route even without slack is dropped at once. Otherwise the widest slack
    // that still leaves a route is found by halving (more slack only ever removes routes).
    std::map<int, std::optional<std::vector<int>>> routes;
    std::map<int, std::vector<std::vector<int>>> candidates;
    auto route = [&](int slack) -> const std::optional<std::vector<int>>& {
      auto it = routes.find(slack);
      if (it == routes.end()) {
        const StageModel model(design, *timeline, context.shape, context.setup,
                               {static_cast<float>(slack) * FRAME, SPACE_MARGIN});
        it = routes
                 .emplace(slack, model.Search(context.maxFrames, context.maxStatesPerFrame,
                                              &candidates[slack], context.extraFrames,
                                              context.maxRoutes))
                 .first;
      }
      return it->second;
    };
    int widest = MAX_SLACK_FRAMES;
    if (!route(widest)) {
      int lo = -1, hi = widest;
      while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (route(mid) ? lo : hi) = mid;
      }
      widest = lo;
    }
    if (widest < context.minSlackFrames) {
      ++dropped[widest < 0 ? "no route" : "too little slack"];
      s.problem = "dropped";
      return s;
    }
    // The recording is the first route, from the widest slack down, that the real game
    // confirms and finds fair.
    bool found = false;
    std::string why = "no route";
    // Of the routes found at a slack (those that clear soon after the earliest), the fairest
    // on the model are tried first: the widest reach of its tightest tap, then the most noisy
    // clears. Less slack is tried only when none of them is taken.
    bool stop = false;
    for (int slack = widest; slack >= std::max(context.minSlackFrames, widest - 3) && !found &&
                             !stop;
         --slack) {
      if (!route(slack)) continue;
      auto fairer = [](const auto& a, const auto& b) {
        if (a.first.tightestReach != b.first.tightestReach)
          return a.first.tightestReach > b.first.tightestReach;
        if (a.first.tightest != b.first.tightest) return a.first.tightest > b.first.tightest;
        return a.first.noisyClears > b.first.noisyClears;
      };
      std::vector<std::pair<ModelFigures, std::vector<int>>> ranked;
      // An even sample of them: neighbours in the search's order are near copies.
      const std::vector<std::vector<int>>& routesAt = candidates[slack];
      const size_t stride = std::max<size_t>(1, routesAt.size() / context.routesRanked);
      for (size_t k = 0; k < routesAt.size(); k += stride)
        ranked.emplace_back(ModelFairness(exact, routesAt[k], context.maxFrames, n, phase),
                            routesAt[k]);
      std::stable_sort(ranked.begin(), ranked.end(), fairer);
      // The fairest few with their taps centred in their windows, ranked again.
      if (ranked.size() > context.routesCentred) ranked.resize(context.routesCentred);
      for (auto& [figures, taps] : ranked) {
        taps = CentredTaps(exact, taps, context.maxFrames);
        figures = ModelFairness(exact, taps, context.maxFrames, n, phase);
      }
      std::stable_sort(ranked.begin(), ranked.end(), fairer);
      for (size_t t = 0; t < ranked.size() && t < 3 && !found && !stop; ++t) {
        PhaseSolution p;
        p.phase = phase;
        p.tapFrames = ranked[t].second;
        p.marginFrames = static_cast<float>(slack);
        const ModelFigures& model = ranked[t].first;
        // Late draws of a stage that found none ask less of the model, whose noise is not the
        // game's; the goals through the game stay.
        const int relax = attempt < context.relaxFrom ? 0 : 1 + (attempt - context.relaxFrom) / 40;
        const int minReach = std::max(1, reach - relax);
        const double minRate = std::max(0.4, context.modelClearRate - 0.1 * relax);
        if (model.tightestReach < minReach ||
            model.noisyClears < minRate * model.trials - 1e-9) {
          why = "unfair on the model";
          continue;
        }
        if (context.prove) {
          const auto [cleared, time] = context.prove(design, phase, p.tapFrames);
          if (!cleared) {  // the real game disagrees: take a route with less slack
            why = "the game does not clear the route";
            continue;
          }
          p.playTime = time;
          if (n >= FIRST_GUARDED_STAGE && context.prove(design, phase, every).first) {
            why = "tapping on every frame clears in the game";
            stop = true;
            break;
          }
        }
        p.noisyClears = p.noisyClears60 = model.noisyClears;
        if (context.measure) {
          const auto clearsInGame = context.measure(design, phase, p.tapFrames, reach);
          if (!clearsInGame) {
            why = "unfair through the game";
            continue;
          }
          std::tie(p.noisyClears, p.noisyClears60) = *clearsInGame;
        }
        p.modelWindow = model.tightest;
        p.modelNoisyClears = model.noisyClears;
        s.phases.push_back(std::move(p));
        found = true;
      }
    }
    if (!found) {
      ++dropped[why];
      s.problem = "dropped";
      return s;
    }
  }
  s.solved = true;
  s.measured = static_cast<bool>(context.measure);
  double sum = 0.0;
  double sum60 = 0.0;
  for (const PhaseSolution& p : s.phases) {
    sum += p.noisyClears / 40.0;
    sum60 += p.noisyClears60 / 40.0;
  }
  s.clearRate = s.phases.empty() ? 0.0 : sum / static_cast<double>(s.phases.size());
  s.clearRate60 = s.phases.empty() ? 0.0 : sum60 / static_cast<double>(s.phases.size());
  return s;
}

}  // namespace

StageSolution SolveStage(int n, const SolveContext& context) {
  const int reach = MinReachFrames(n);
  const ClearBand band = TargetClearBand(n);
  // Why draws were dropped, for the report.
  std::map<std::string, int> dropped;
  auto report = [&]() {
    std::string text = "draws dropped (";
    bool first = true;
    for (const auto& [why, count] : dropped) {
      text += (first ? "" : ", ") + why + " " + std::to_string(count);
      first = false;
    }
    return text + ")";
  };
  const bool verbose = std::getenv("UPWARD_STAGEGEN_VERBOSE") != nullptr;
  const auto begun = std::chrono::steady_clock::now();
  auto missOf = [&](const StageSolution& solution) {
    return solution.clearRate60 < band.lo   ? band.lo - solution.clearRate60
           : solution.clearRate60 > band.hi ? solution.clearRate60 - band.hi
                                            : 0.0;
  };
  StageSolution best;
  best.problem = "no recording found";
  double bestMiss = 2.0;
  int solved = 0;
  for (int attempt = context.firstAttempt; attempt < context.maxAttempts; ++attempt) {
    if (verbose) {
      std::fprintf(stderr, "stage %d draw %d at %.1f s:", n, attempt,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
      for (const auto& [why, count] : dropped) std::fprintf(stderr, " %s %d;", why.c_str(), count);
      std::fprintf(stderr, "\n");
    }
    // A stage that found no draw is drawn again with slower hazards.
    float pace = context.fixedPace > 0.0f ? context.fixedPace : NominalPace(n);
    if (context.fixedPace <= 0.0f)
      for (const int from : context.slowerFrom)
        if (attempt >= from) pace *= 0.85f;
    StageSolution s = SolveDraw(n, attempt, pace, context, reach, dropped);
    if (Fatal(s)) return s;
    if (!s.solved) continue;
    // Too lenient a draw has its hazards sped up while that brings it nearer its band.
    for (int step = 0; context.fixedPace <= 0.0f && step < context.paceSteps &&
                       s.clearRate60 > band.hi;
         ++step) {
      std::map<std::string, int> ignored;
      StageSolution faster =
          SolveDraw(n, attempt, s.pace * context.paceStep, context, reach, ignored);
      if (verbose)
        std::fprintf(stderr, "stage %d draw %d pace %.3f: %s, at 60 ms %.3f\n", n, attempt,
                     faster.pace, faster.solved ? "solved" : "unsolved", faster.clearRate60);
      if (!faster.solved || missOf(faster) >= missOf(s)) break;
      s = std::move(faster);
    }
    // A faster try may have been written since: the check plays this draw's own template.
    if (context.accept && context.write && !context.write(s.design)) {
      s.problem = "cannot write the template";
      return s;
    }
    if (context.accept && !context.accept(s)) {
      ++dropped["a reacting player fails it"];
      continue;
    }
    // Of the draws that meet the goals, the first whose clear rate is within the stage's band,
    // or else the nearest of the first few.
    const double miss = missOf(s);
    if (verbose)
      std::fprintf(stderr,
                   "stage %d draw %d pace %.3f solved: clear rate %.3f, at 60 ms %.3f (band "
                   "%.3f-%.3f)\n",
                   n, attempt, s.pace, s.clearRate, s.clearRate60, band.lo, band.hi);
    if (miss < bestMiss) {
      best = std::move(s);
      bestMiss = miss;
    }
    // The teaching stages have one design whatever the draw.
    if (bestMiss == 0.0 || n <= 10) break;
    ++solved;
    // A stage harder than its band is compared further whatever the miss: the climb should not
    // get ahead of itself.
    const bool harder = best.clearRate60 < band.lo;
    if (solved >= context.moreDrawsCompared ||
        (solved >= context.drawsCompared && !harder && bestMiss <= context.nearBand + 1e-9))
      break;
  }
  if (!best.solved) {
    best.problem = "no recording found in " +
                   std::to_string(context.maxAttempts - context.firstAttempt) + " draws; " +
                   report();
    return best;
  }
  best.problem = report();
  return best;
}

ModelFigures ModelFairness(const StageModel& exact, const std::vector<int>& tapFrames,
                           int maxFrames, int stage, int phase, int trials, double sigma) {
  constexpr int REACH = 8;
  ModelFigures f;
  f.tightest = 2 * REACH + 1;
  f.tightestReach = REACH;
  for (size_t i = 0; i < tapFrames.size(); ++i) {
    const auto [earlier, later] = ModelReach(exact, tapFrames, i, maxFrames, REACH);
    const int width = 1 + earlier + later;
    f.windows.push_back(width);
    f.earlier.push_back(earlier);
    f.later.push_back(later);
    f.tightest = std::min(f.tightest, width);
    f.tightestReach = std::min({f.tightestReach, earlier, later});
  }
  if (tapFrames.empty()) f.tightest = f.tightestReach = 0;
  f.trials = trials;
  DesignRandom noise(static_cast<std::uint64_t>(stage) * 131u + static_cast<std::uint64_t>(phase));
  for (int t = 0; t < trials; ++t) {
    std::vector<int> shifted;
    for (int m : tapFrames) {
      // Box-Muller on the design generator, then the frame that sees the shifted time; a tap
      // shifted before play starts is lost, as in the game.
      const double u = (noise.Next() + 0.5) / 4294967296.0, v = noise.Next() / 4294967296.0;
      const double g = std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
      const double time = (m - 0.5) / FRAMES_PER_SECOND_D + sigma * g;
      if (time < 0.0) continue;
      shifted.push_back(
          std::max(1, static_cast<int>(std::ceil(time * FRAMES_PER_SECOND_D - 1e-9))));
    }
    if (exact.Play(shifted, maxFrames).cleared) ++f.noisyClears;
  }
  return f;
}

// The four decimals match the rounding in TapTimes, so a recording read back holds the times that
// were proved; change both together. A phase with no solution gives the two heading lines alone.
std::string RecordingText(const StageSolution& solution, int phase) {
  std::string out = "# Stage " + std::to_string(solution.design.number) + ", phase " +
                    std::to_string(phase) + ": " + solution.design.idea + "\n";
  out += "# A winning climb: one jump tap a line, in seconds from the start of play.\n";
  char line[64];
  for (const PhaseSolution& p : solution.phases) {
    if (p.phase != phase) continue;
    for (int m : p.tapFrames) {
      // Mid-frame times fall unambiguously in the frame that sees the tap.
      std::snprintf(line, sizeof line, "%.4f tap 0.5 0.4\n",
                    (m - 0.5) / StageModel::FRAMES_PER_SECOND);
      out += line;
    }
  }
  return out;
}

}  // namespace upward::stagegen
