#include "StageSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace upward::stagegen {

namespace {

constexpr float kGravity = -9.81f;
constexpr float kStep = 1.0f / (StageModel::kFramesPerSecond * StageModel::kStepsPerFrame);
constexpr float kFinishBottom = kFinishY - kFinishHeight * 0.5f;
constexpr float kFrame = 1.0f / StageModel::kFramesPerSecond;
// Recordings tap as a quick player can, at most six times a second, not on every frame.
constexpr int kMinTapGap = 5;

// The search widens every deadly part of a loop by up to this many frames each side, and every
// deadly band by this much, so that what it finds survives the model's small errors.
constexpr int kMaxSlackFrames = 12;
constexpr float kSpaceMargin = 0.05f;
// Tapping on every frame must die even with hazards this much smaller than the model has them.
constexpr Margins kShrunk{-kFrame, -0.04f};

}  // namespace

StageModel::StageModel(const StageDesign& design, CharacterShape shape, PlaySetup setup,
                       Margins margins)
    : shape_(shape), setup_(setup), margins_(margins), floors_(design.floors) {
  for (const Hazard& h : design.hazards) {
    if (h.kind == Hazard::Kind::Wall) continue;  // walls frame the column and never reach it
    Band b{h.y - h.height * 0.5f, h.y + h.height * 0.5f, h.period,
           DeadlyIntervals(h, shape.halfWidth)};
    bands_.push_back(std::move(b));
  }
}

bool StageModel::Deadly(const Band& band, float animTime) const {
  const float p = std::fmod(animTime, band.period);
  for (const auto& [a, b] : band.on) {
    const float lo = a - margins_.time, hi = b + margins_.time;
    if (hi <= lo) continue;
    for (float q : {p - band.period, p, p + band.period})
      if (q >= lo && q < hi) return true;
  }
  return false;
}

StageModel::Step StageModel::Physics(State& s, int frame) const {
  // The colliders in this frame's steps are as the animation left them at the end of the last.
  const float animTime = static_cast<float>(setup_.framesShownBeforePlay + frame) * kFrame;
  const float hh = shape_.halfHeight;
  const float groundTop = setup_.startY - hh;
  bool deadly[32];
  const size_t bandCount = std::min<size_t>(bands_.size(), 32);
  bool anyDeadly = false;
  for (size_t i = 0; i < bandCount; ++i) anyDeadly |= (deadly[i] = Deadly(bands_[i], animTime));
  for (int k = 0; k < kStepsPerFrame; ++k) {
    const float bottomBefore = s.y - hh;
    s.v += kGravity * kStep;
    s.y += s.v * kStep;
    const float bottom = s.y - hh;
    if (s.v <= 0.0f && bottomBefore >= groundTop - 1e-4f && bottom < groundTop) {
      s.y = groundTop + hh;
      s.v = 0.0f;
    }
    for (size_t i = 0; i < floors_.size() && i < 32; ++i) {
      const Floor& f = floors_[i];
      const std::uint32_t bit = 1u << i;
      if ((s.floorOn & bit) != 0 && s.v <= 0.0f && bottomBefore >= f.y - 1e-4f && s.y - hh < f.y) {
        s.y = f.y + hh;
        s.v = 0.0f;
      }
      const bool overlap =
          s.y + hh > f.y - kFloorTriggerReach && s.y - hh < f.y + kFloorTriggerReach;
      if (overlap != ((s.inTrigger & bit) != 0)) {
        s.inTrigger ^= bit;
        if (s.y >= f.y) {
          s.floorOn |= bit;
        } else {
          s.floorOn &= ~bit;
        }
      }
    }
    if (anyDeadly) {
      for (size_t i = 0; i < bandCount; ++i) {
        if (!deadly[i]) continue;
        const Band& b = bands_[i];
        if (s.y + hh + margins_.space > b.y0 && s.y - hh - margins_.space < b.y1) return Step::Died;
      }
    }
    if (s.y + hh > kFinishBottom) return Step::Cleared;
  }
  return Step::Alive;
}

ModelOutcome StageModel::Play(const std::vector<int>& tapFrames, int maxFrames) const {
  std::vector<int> taps = tapFrames;
  std::sort(taps.begin(), taps.end());
  State s;
  s.y = setup_.startY;
  size_t next = 0;
  ModelOutcome out;
  for (int m = 1; m <= maxFrames; ++m) {
    out.frames = m;
    const Step r = Physics(s, m);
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

std::optional<std::vector<int>> StageModel::Search(int maxFrames, size_t maxStatesPerFrame) const {
  struct Node {
    State s;
    int parent;
    bool tap;
    int taps;
    int sinceTap;  // frames since the last tap, counted up to kMinTapGap
  };
  std::vector<Node> nodes;
  nodes.push_back({State{setup_.startY, 0.0f, 0, 0}, -1, false, 0, kMinTapGap});
  std::vector<int> layer{0};
  std::vector<int> nextLayer;
  std::unordered_map<std::uint64_t, int> seen;
  for (int m = 1; m <= maxFrames && !layer.empty(); ++m) {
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
        return taps;
      }
      const int baseTaps = nodes[static_cast<size_t>(index)].taps;
      const int since = std::min(nodes[static_cast<size_t>(index)].sinceTap + 1, kMinTapGap);
      for (int tap = 0; tap < 2; ++tap) {
        if (tap == 1 && since < kMinTapGap) continue;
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
      // Keep the highest climbers, and among equals the calmer ones.
      std::stable_sort(nextLayer.begin(), nextLayer.end(), [&](int a, int b) {
        const Node& na = nodes[static_cast<size_t>(a)];
        const Node& nb = nodes[static_cast<size_t>(b)];
        if (na.s.y != nb.s.y) return na.s.y > nb.s.y;
        return na.taps < nb.taps;
      });
      nextLayer.resize(maxStatesPerFrame);
    }
    std::swap(layer, nextLayer);
  }
  return std::nullopt;
}

std::vector<double> TapWindows(const StageModel& exact, const std::vector<int>& tapFrames,
                               int maxFrames) {
  constexpr int kReach = 30;
  std::vector<double> out;
  for (size_t i = 0; i < tapFrames.size(); ++i) {
    int reach[2] = {0, 0};
    for (int dir = 0; dir < 2; ++dir) {
      for (int d = 1; d <= kReach; ++d) {
        std::vector<int> moved = tapFrames;
        moved[i] += dir == 0 ? d : -d;
        if (moved[i] < 1 || !exact.Play(moved, maxFrames).cleared) break;
        reach[dir] = d;
      }
    }
    out.push_back(static_cast<double>(reach[0] + reach[1] + 1) / StageModel::kFramesPerSecond);
  }
  return out;
}

StageSolution SolveStage(int n, const SolveContext& context) {
  StageSolution best;
  best.problem = "no recording found";
  std::vector<int> every;
  for (int m = 1; m <= context.maxFrames; ++m) every.push_back(m);
  for (int attempt = 0; attempt < context.maxAttempts; ++attempt) {
    StageDesign design = DesignStage(n, attempt);
    if (n >= kFirstGuardedStage && !StageModel(design, context.shape, context.setup, kShrunk)
                                        .Play(every, context.maxFrames)
                                        .died)
      continue;
    // A draw with no route even without slack is dropped at once. Otherwise the widest slack
    // that still leaves a route is found by halving (more slack only ever removes routes).
    std::map<int, std::optional<std::vector<int>>> routes;
    auto route = [&](int slack) -> const std::optional<std::vector<int>>& {
      auto it = routes.find(slack);
      if (it == routes.end()) {
        const StageModel model(design, context.shape, context.setup,
                               {static_cast<float>(slack) * kFrame, kSpaceMargin});
        it =
            routes.emplace(slack, model.Search(context.maxFrames, context.maxStatesPerFrame)).first;
      }
      return it->second;
    };
    if (!route(0)) continue;
    int widest = kMaxSlackFrames;
    if (!route(widest)) {
      int lo = 0, hi = kMaxSlackFrames;
      while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (route(mid) ? lo : hi) = mid;
      }
      widest = lo;
    }
    if (widest < context.minSlackFrames && attempt + 1 < context.maxAttempts) continue;
    // The recording is the first route, from the widest slack down, that the real game confirms.
    for (int slack = widest; slack >= 0; --slack) {
      const std::optional<std::vector<int>>& taps = route(slack);
      if (!taps) continue;
      StageSolution s;
      s.design = design;
      s.tapFrames = *taps;
      s.attempt = attempt;
      s.marginFrames = static_cast<float>(slack);
      s.tightestWindow = (2.0 * widest + 1.0) / StageModel::kFramesPerSecond;
      const StageModel exact(design, context.shape, context.setup, {});
      s.playTime = exact.Play(s.tapFrames, context.maxFrames).frames /
                   static_cast<double>(StageModel::kFramesPerSecond);
      if (context.prove) {
        const auto proof = context.prove(design, s.tapFrames);
        if (proof && !proof->first)
          continue;  // the real game disagrees: take a route with less slack
        if (proof) s.playTime = proof->second;
        if (n >= kFirstGuardedStage) {
          const auto spam = context.prove(design, every);
          if (spam && spam->first) break;  // tapping on every frame clears it: redraw
        }
      }
      s.windows = TapWindows(exact, s.tapFrames, context.maxFrames);
      s.solved = true;
      return s;
    }
  }
  return best;
}

std::string RecordingText(const StageSolution& solution) {
  std::string out =
      "# Stage " + std::to_string(solution.design.number) + ": " + solution.design.idea + "\n";
  out += "# A winning climb: one jump tap a line, in seconds from the start of play.\n";
  char line[64];
  for (int m : solution.tapFrames) {
    // Mid-frame times fall unambiguously in the frame that sees the tap.
    std::snprintf(line, sizeof line, "%.4f tap 0.5 0.4\n",
                  (m - 0.5) / StageModel::kFramesPerSecond);
    out += line;
  }
  return out;
}

}  // namespace upward::stagegen
