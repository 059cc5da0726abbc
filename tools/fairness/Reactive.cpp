#include "Reactive.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>

#include "Fairness.h"
#include "Noise.h"
#include "app/StageTest.h"
#include "hazards/FinishCollide.h"
#include "hazards/InvisFloor.h"
#include "hazards/MovingCollide.h"
#include "hazards/Pendulum.h"
#include "hazards/TurnCollide.h"
#include "hazards/Turret.h"
#include "platform/GameObject.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "world/PlayerController.h"

namespace upward::fairness {

namespace {

constexpr double FRAME = 1.0 / 30.0;

// The character as the player knows it: its size, its jump and how it falls, as the game moves
// it (a tap seen in a frame sets the upward speed after that frame's physics steps).
struct Body {
  float half = 0.25f;  // half height
  float jump = 3.5f;   // upward speed a tap gives
  float gravity = -9.81f;
  static constexpr int STEPS = 4;
};

// The stage as the player reads it: floors, random guns and timed hazards, each a band of
// heights of the character's centre at which it touches.
struct StageView {
  struct Band {
    float lo = 0.0f, hi = 0.0f;  // heights of the character's centre that touch it
    bool gun = false;
    Turret* turret = nullptr;  // a random gun's
    double cycle = 0.0;        // a timed hazard's longest cycle
    float line = 0.0f;         // its middle
  };
  std::vector<float> floors;                              // tops, low to high, the start's first
  std::vector<InvisFloor*> floorParts;                    // per floor but the start
  std::vector<Band> bands;                                // low to high
  float finish = std::numeric_limits<float>::infinity();  // centre height that reaches it

  StageView(GameObject& stage, const Body& body, float startY) {
    stage.GetComponentsInChildren<InvisFloor>(floorParts, true);
    std::sort(floorParts.begin(), floorParts.end(), [](InvisFloor* a, InvisFloor* b) {
      return a->gameObject().transform().position().y < b->gameObject().transform().position().y;
    });
    floors.push_back(startY - body.half);
    for (InvisFloor* f : floorParts) floors.push_back(f->gameObject().transform().position().y);
    // A shot or a hazard touches this much beyond its outline (the physics' skins, with room).
    constexpr float REACH = 0.04f;
    for (Transform* child : stage.transform().children()) {
      GameObject& o = child->gameObject();
      if (o.GetComponent<FinishCollide>() != nullptr) {
        const BoxCollider2D* box = o.GetComponent<BoxCollider2D>();
        finish = o.transform().position().y - (box ? box->size.y * 0.5f : 0.0f) - body.half;
        continue;
      }
      std::vector<Turret*> turrets;
      o.GetComponentsInChildren<Turret>(turrets, true);
      for (Turret* t : turrets) {
        if (!t->isIntervalRandom) continue;
        const float y = t->direction ? t->direction->transform().position().y
                                     : t->gameObject().transform().position().y;
        const float r = 0.08f + REACH + body.half;
        bands.push_back({y - r, y + r, true, t, 0.0, y});
      }
      double cycle = 0.0;
      for (Turret* t : turrets)
        if (!t->isIntervalRandom) cycle = std::max(cycle, static_cast<double>(t->CycleLength()));
      // A gun's animations only show it aiming and firing; its own timer is its cycle.
      if (turrets.empty()) {
        std::vector<Animator*> animators;
        o.GetComponentsInChildren<Animator>(animators, true);
        for (const Animator* a : animators)
          if (const AnimatorController* c = a->description())
            for (const AnimClipDef& clip : c->clips)
              if (clip.loop && clip.length > 0.0f) cycle = std::max(cycle, double{clip.length});
      }
      cycle = std::max(
          {cycle, Longest<TurnCollide>(o), Longest<MovingCollide>(o), Longest<Pendulum>(o)});
      if (cycle <= 0.0) continue;
      // Its height: the colliders it and its parts hold.
      std::vector<Collider2D*> colliders;
      o.GetComponentsInChildren<Collider2D>(colliders, true);
      float lo = std::numeric_limits<float>::infinity(), hi = -lo;
      for (const Collider2D* c : colliders) {
        const ColliderShape2D shape = c->WorldShape();
        const float e = shape.kind == ColliderShape2D::Kind::Circle
                            ? shape.radius
                            : std::fabs(shape.halfExtents.x * std::sin(shape.angle)) +
                                  std::fabs(shape.halfExtents.y * std::cos(shape.angle));
        lo = std::min(lo, shape.center.y - e);
        hi = std::max(hi, shape.center.y + e);
      }
      if (!(lo <= hi)) continue;
      bands.push_back({lo - REACH - body.half, hi + REACH + body.half, false, nullptr, cycle,
                       0.5f * (lo + hi)});
    }
    std::sort(bands.begin(), bands.end(), [](const Band& a, const Band& b) { return a.lo < b.lo; });
  }

  template <typename T>
  static double Longest(GameObject& o) {
    std::vector<T*> parts;
    o.GetComponentsInChildren<T>(parts, true);
    double longest = 0.0;
    for (const T* p : parts)
      if (const double c = p->CycleLength(); std::isfinite(c)) longest = std::max(longest, c);
    return longest;
  }

  // The first band above a floor, or null.
  const Band* BandAbove(float floor, const Body& body) const {
    for (const Band& b : bands)
      if (b.lo > floor + body.half - 0.01f) return &b;
    return nullptr;
  }
  // The lowest floor above a band, or NaN (then the finish).
  float FloorAbove(const Band& band, const Body& body) const {
    for (float f : floors)
      if (f + body.half > band.hi && f + body.half < finish) return f;
    return std::numeric_limits<float>::quiet_NaN();
  }
};

// The character's height and speed, and which floors hold it (bit k: floors[k]).
struct Motion {
  float y = 0.0f, v = 0.0f;
  std::uint32_t solid = 0;
};

// A one-way floor turns solid when the character leaves its trigger (a reach of 0.25 each side)
// upwards, and open again when the character comes into it from below: heights of the centre,
// from the floor's top, with the physics' skins.
constexpr float SOLID_ABOVE = 0.52f;
constexpr float OPEN_BELOW = -0.52f;
// The least height of the centre over a floor at the top of a hop that lands on it.
constexpr float LAND = 0.56f;
// Climbing, the player taps again once the character has slowed to this upward speed: taps a few
// frames apart, so that a late one does not come after the next.
constexpr float CLIMB_SPEED = 2.3f;
// Frames after a tap by which its effect is on the screen, whatever the timing noise did to it.
constexpr int LANDING_SEEN = 5;

// One frame of the character's motion as the game makes it, one-way floors holding it from above
// once they are solid. floors[0] is the start, always solid.
Motion Advance(Motion m, bool tap, const Body& body, const std::vector<float>& floors) {
  const float dt = 1.0f / (30.0f * Body::STEPS);
  for (int s = 0; s < Body::STEPS; ++s) {
    const float before = m.y;
    m.v += body.gravity * dt;
    m.y += m.v * dt;
    for (size_t k = 1; k < floors.size() && k < 32; ++k) {
      const std::uint32_t bit = 1u << k;
      if (before <= floors[k] + SOLID_ABOVE && m.y > floors[k] + SOLID_ABOVE) m.solid |= bit;
      if (before < floors[k] + OPEN_BELOW && m.y >= floors[k] + OPEN_BELOW) m.solid &= ~bit;
    }
    if (m.v < 0.0f)
      for (size_t k = 0; k < floors.size() && k < 32; ++k)
        if ((k == 0 || (m.solid & (1u << k)) != 0) && before - body.half >= floors[k] - 1e-3f &&
            m.y - body.half < floors[k]) {
          m.y = floors[k] + body.half;
          m.v = 0.0f;
        }
  }
  if (tap) m.v = body.jump;
  return m;
}

// The highest the character's centre gets from m with no more taps (a tap in the next frame
// first when `tap`).
float Apex(Motion m, bool tap, const Body& body, const std::vector<float>& floors) {
  m = Advance(m, tap, body, floors);
  float top = m.y;
  for (int f = 0; f < 60 && m.v > 0.0f; ++f) {
    m = Advance(m, false, body, floors);
    top = std::max(top, m.y);
  }
  return top;
}

// The route of a recording, read from a climb with it at the recording's seed: the heights at
// the end of every frame of play.
struct Route {
  std::vector<double> taps;
  std::vector<float> heights;
  float startY = 0.0f;
  Body body;
};

std::optional<Route> RouteOf(const std::string& dataDir, int stage, int phase,
                             const std::vector<double>& taps, const ReactiveSettings& settings,
                             bool* randomTurret) {
  StageTestConfig config =
      MeasureConfig(dataDir, stage, phase, settings.recordingSeed, settings.timeLimit);
  config.taps = taps;
  std::sort(config.taps.begin(), config.taps.end());
  Route route;
  config.heights = &route.heights;
  bool guns = false;
  config.atControl = [&](GameObject& s) {
    std::vector<Turret*> turrets;
    s.GetComponentsInChildren<Turret>(turrets, true);
    for (const Turret* t : turrets) guns = guns || t->isIntervalRandom;
  };
  const StageTestResult r = RunStageTest(config);
  *randomTurret = guns;
  if (!r.error.empty() || !r.cleared) return std::nullopt;
  route.taps = config.taps;
  route.startY = r.startHeight;
  return route;
}

// One climb's player (see the header).
class Player {
 public:
  // noise: per recorded tap; ownNoise: for the taps the player decides on, in turn.
  Player(const Route& route, std::vector<double> noise, std::vector<double> ownNoise,
         double reaction)
      : route_(route),
        noise_(std::move(noise)),
        ownNoise_(std::move(ownNoise)),
        reaction_(reaction) {}

  void operator()(double now, GameObject& stage, GameObject& character, std::vector<double>& out) {
    if (!view_) Begin(stage, character);
    const int frame = static_cast<int>(std::lround(now * 30.0));
    Seen seen;
    seen.frame = frame;
    seen.self = {character.transform().position().y, rigidbody_ ? rigidbody_->velocity().y : 0.0f,
                 0u};
    for (size_t k = 0; k < view_->floorParts.size() && k + 1 < 32; ++k)
      if (view_->floorParts[k]->box && view_->floorParts[k]->box->enabled())
        seen.self.solid |= 1u << (k + 1);
    for (const StageView::Band& b : view_->bands) {
      if (!b.gun) continue;
      const GameObject* shot = b.turret->GetBullet();
      const bool sight = b.turret->laserPoint && b.turret->laserPoint->activeSelf();
      seen.clear.push_back(sight && (shot == nullptr || !shot->activeSelf()));
    }
    seen_.push_back(std::move(seen));
    Decide(frame, out);
  }

 private:
  struct Seen {
    int frame = 0;
    Motion self;
    std::vector<bool> clear;  // per random gun, low to high: its sight up and no shot out
  };
  enum class Mode { Follow, Climb, WaitGun, WaitPhase, Done };

  void Begin(GameObject& stage, GameObject& character) {
    if (const PlayerController* p = character.GetComponent<PlayerController>())
      body_.jump = p->jumpVelocity;
    rigidbody_ = character.GetComponent<Rigidbody2D>();
    if (rigidbody_ != nullptr) body_.gravity = -9.81f * rigidbody_->gravityScale;
    if (const BoxCollider2D* box = character.GetComponent<BoxCollider2D>())
      body_.half = box->size.y * 0.5f;
    view_.emplace(stage, body_, route_.startY);

    // Below the first random gun the recording is followed; from the floor under it on, the
    // player climbs by what it sees.
    for (const StageView::Band& b : view_->bands)
      if (b.gun) {
        firstGun_ = &b;
        break;
      }
    if (firstGun_ != nullptr)
      for (float f : view_->floors)
        if (f + body_.half < firstGun_->lo) gunFloor_ = f;
    if (firstGun_ == nullptr || std::isnan(gunFloor_)) mode_ = Mode::Done;
    // What lies below that floor, which the recording's rise must have left behind first: the
    // player takes over only once the recording's climb is past it.
    belowTop_ = -std::numeric_limits<float>::infinity();
    for (const StageView::Band& b : view_->bands)
      if (b.line < gunFloor_) {
        belowTop_ = std::max(belowTop_, b.hi);
        for (size_t k = 0; k < route_.heights.size(); ++k)
          if (route_.heights[k] >= b.lo && route_.heights[k] <= b.hi)
            clearBelow_ = std::max(clearBelow_, static_cast<int>(k) + 1);
      }
  }

  // Where the character is now as far as the player can tell: what it saw `reaction` ago, moved
  // on by the taps it has given since.
  Motion Believed(int frame) const {
    const int late = static_cast<int>(std::lround(reaction_ * 30.0));
    size_t at = 0;
    for (size_t k = 0; k < seen_.size(); ++k)
      if (seen_[k].frame <= frame - late) at = k;
    Motion m = seen_[at].self;
    for (int f = seen_[at].frame + 1; f <= frame; ++f)
      m = Advance(m, intended_.count(f) > 0, body_, view_->floors);
    return m;
  }
  bool Standing(const Motion& m, float floor) const {
    return std::fabs(m.v) < 0.05f && std::fabs(m.y - (floor + body_.half)) < 0.05f;
  }

  // A tap the player decides on now, for the next frame: late by the noise when it makes it late.
  void Tap(int frame, std::vector<double>& out) {
    const double noise =
        ownNoise_.empty() ? 0.0 : std::max(0.0, ownNoise_[tapsMade_++ % ownNoise_.size()]);
    out.push_back((frame + 0.5) / 30.0 + noise);
    intended_.insert(frame + 1);
  }

  void Decide(int frame, std::vector<double>& out) {
    if (mode_ == Mode::Done) {
      // No gun to wait for: the recording as it is.
      for (; next_ < route_.taps.size(); ++next_)
        if (route_.taps[next_] + noise_[next_] >= 0.0)
          out.push_back(route_.taps[next_] + noise_[next_]);
      return;
    }
    const Motion m = Believed(frame);
    if (mode_ == Mode::Follow) {
      // The recording's rise until a tap can land the character on the floor under the gun,
      // once it is clear of what lies below that floor.
      if (frame > clearBelow_ && m.y > belowTop_ &&
          (Standing(m, gunFloor_) || Apex(m, true, body_, view_->floors) >= gunFloor_ + LAND)) {
        StartClimb(gunFloor_);
      } else {
        for (;
             next_ < route_.taps.size() && route_.taps[next_] + noise_[next_] < (frame + 1) / 30.0;
             ++next_) {
          const double t = route_.taps[next_] + noise_[next_];
          // A tap given before the player has control is lost, as in the game.
          if (t < 0.0) continue;
          out.push_back(t);
          // The player counts on the tap as recorded, not knowing what its timing did to it.
          intended_.insert(static_cast<int>(std::ceil(route_.taps[next_] * 30.0 - 1e-6)));
        }
        return;
      }
    }
    if (mode_ == Mode::Climb) {
      Climb(m, frame, out);
      return;
    }
    if (mode_ == Mode::WaitGun) {
      // Only what was drawn `reaction` ago: the shot withdrawn and the sight up, after the player
      // came to stand below the gun.
      const int late = static_cast<int>(std::lround(reaction_ * 30.0));
      bool go = false;
      while (read_ < seen_.size() && seen_[read_].frame <= frame - late) {
        const bool clear = seen_[read_].clear[gunIndex_];
        if (clear && !wasClear_ && seen_[read_].frame >= standingFrom_) go = true;
        wasClear_ = clear;
        ++read_;
      }
      if (go) LeaveFloor(frame, out);
      return;
    }
    if (mode_ == Mode::WaitPhase) {
      if (frame >= goFrame_) LeaveFloor(frame, out);
      return;
    }
  }

  void StartClimb(float target) {
    mode_ = Mode::Climb;
    target_ = target;
  }

  // From a floor, through the band above it, to the floor above that band or the finish.
  void LeaveFloor(int frame, std::vector<double>& out) {
    const StageView::Band* band = view_->BandAbove(floor_, body_);
    const float above =
        band != nullptr ? view_->FloorAbove(*band, body_) : std::numeric_limits<float>::quiet_NaN();
    StartClimb(above);
    Tap(frame, out);
  }

  // Taps on every frame until one more tap lands the character on the target floor without
  // reaching the band above it; none when it will land anyway. A NaN target: the finish.
  void Climb(const Motion& m, int frame, std::vector<double>& out) {
    if (std::isnan(target_)) {
      if (m.v <= CLIMB_SPEED) Tap(frame, out);
      return;
    }
    if (Standing(m, target_)) {
      Arrive(frame);
      return;
    }
    // After the tap meant to land, nothing more until the player has seen what it did: a late
    // tap would otherwise be given again, and twice lands too high.
    if (landingTap_ >= 0) {
      if (frame - static_cast<int>(std::lround(reaction_ * 30.0)) < landingTap_ + LANDING_SEEN)
        return;
      landingTap_ = -1;
    }
    const float low = target_ + LAND;
    float high = std::numeric_limits<float>::infinity();
    if (const StageView::Band* b = view_->BandAbove(target_, body_)) high = b->lo - 0.03f;
    high = std::min(high, view_->finish);
    const float without = Apex(m, false, body_, view_->floors);
    if (without >= low) return;
    const float with = Apex(m, true, body_, view_->floors);
    if (with >= low && with <= high) {
      Tap(frame, out);
      landingTap_ = frame + 1;
    } else if (with < low && m.v <= CLIMB_SPEED) {
      Tap(frame, out);
    }
  }

  // Standing on a floor: below a random gun it waits to see the gun safe; below a timed hazard,
  // for the moment that meets the hazard as the recording did; below nothing, it climbs on.
  void Arrive(int frame) {
    floor_ = target_;
    standingFrom_ = frame;
    const StageView::Band* band = view_->BandAbove(floor_, body_);
    if (band == nullptr) {
      mode_ = Mode::WaitPhase;
      goFrame_ = frame;
      return;
    }
    if (band->gun) {
      mode_ = Mode::WaitGun;
      gunIndex_ = 0;
      for (const StageView::Band& b : view_->bands) {
        if (&b == band) break;
        if (b.gun) ++gunIndex_;
      }
      // A change already seen before the player stood here does not count.
      const int late = static_cast<int>(std::lround(reaction_ * 30.0));
      while (read_ < seen_.size() && seen_[read_].frame <= frame - late) {
        wasClear_ = seen_[read_].clear[gunIndex_];
        ++read_;
      }
      return;
    }
    // When the recording's climb crossed the hazard's middle, and how long this player's climb
    // from the floor takes to get there.
    int recorded = -1;
    for (size_t k = 0; k < route_.heights.size(); ++k)
      if (route_.heights[k] >= band->line) {
        recorded = static_cast<int>(k) + 1;
        break;
      }
    int rise = 0;
    Motion m{floor_ + body_.half, 0.0f, 0u};
    for (bool tap = true; rise < 120 && m.y < band->line; ++rise, tap = m.v <= CLIMB_SPEED)
      m = Advance(m, tap, body_, view_->floors);
    mode_ = Mode::WaitPhase;
    if (recorded < 0) {
      goFrame_ = frame;
      return;
    }
    // The first start, from the next frame on, whose crossing falls a whole number of cycles
    // from the recording's.
    const double start = recorded - rise, cycle = band->cycle * 30.0;
    const double k = std::ceil((frame - start) / cycle - 1e-9);
    goFrame_ = static_cast<int>(std::lround(start + k * cycle));
  }

  const Route& route_;
  std::vector<double> noise_, ownNoise_;
  double reaction_;
  Body body_;
  Rigidbody2D* rigidbody_ = nullptr;
  std::optional<StageView> view_;
  const StageView::Band* firstGun_ = nullptr;
  float gunFloor_ = std::numeric_limits<float>::quiet_NaN();
  float belowTop_ = 0.0f;
  int clearBelow_ = 0;
  std::vector<Seen> seen_;
  std::set<int> intended_;  // frames the player's taps were meant to be seen in
  Mode mode_ = Mode::Follow;
  size_t next_ = 0;  // the recording's next tap
  size_t tapsMade_ = 0;
  float target_ = 0.0f, floor_ = 0.0f;
  int standingFrom_ = 0, goFrame_ = 0;
  int landingTap_ = -1;  // the frame the tap meant to land the character was for
  size_t gunIndex_ = 0, read_ = 0;
  bool wasClear_ = false;
};

// Whether a stage's template in the data folder sets a gun firing at random anywhere in it.
bool TemplateHoldsARandomGun(const std::string& dataDir, int stage) {
  std::ifstream in(dataDir + "/Prefabs/Stages/Stage" + std::to_string(stage) + ".json");
  const nlohmann::json t = nlohmann::json::parse(in, nullptr, false);
  std::function<bool(const nlohmann::json&)> holds = [&](const nlohmann::json& j) {
    if (j.is_object()) {
      if (auto it = j.find("isIntervalRandom");
          it != j.end() && it->is_boolean() && it->get<bool>())
        return true;
      for (const auto& [key, value] : j.items())
        if (holds(value)) return true;
    } else if (j.is_array()) {
      for (const auto& value : j)
        if (holds(value)) return true;
    }
    return false;
  };
  return !t.is_discarded() && holds(t);
}

}  // namespace

double ReactiveFigures::lowestRate() const {
  if (trials <= 0 || clears.empty()) return 0.0;
  return static_cast<double>(*std::min_element(clears.begin(), clears.end())) / trials;
}

std::vector<unsigned> OtherSeeds() {
  std::vector<unsigned> seeds;
  for (unsigned s = 2; s <= 11; ++s) seeds.push_back(s);
  return seeds;
}

ReactiveFigures MeasureReactive(const std::string& dataDir, int stage, int phase,
                                const ReactiveSettings& settings) {
  ReactiveFigures f;
  f.stage = stage;
  f.phase = phase;
  // Only a gun firing at random makes another seed another climb.
  if (!TemplateHoldsARandomGun(dataDir, stage)) return f;
  const auto taps = RecordingTaps(dataDir, stage, phase);
  if (!taps) return f;
  const std::optional<Route> route =
      RouteOf(dataDir, stage, phase, *taps, settings, &f.randomTurret);
  f.recorded = route.has_value();
  if (!route || !f.randomTurret) return f;
  f.trials = settings.trials;
  for (unsigned seed : settings.seeds) {
    PreparedStage prepared(MeasureConfig(dataDir, stage, phase, seed, settings.timeLimit));
    int clears = 0;
    for (int t = 0; t < settings.trials; ++t) {
      Noise g(static_cast<std::uint64_t>(stage) * 1000003ull +
              static_cast<std::uint64_t>(phase) * 7919ull +
              static_cast<std::uint64_t>(seed) * 104729ull + static_cast<std::uint64_t>(t) +
              0x4EAC7000ull);
      std::vector<double> noise, own;
      for (size_t i = 0; i < route->taps.size(); ++i)
        noise.push_back(settings.sigma * g.Gaussian());
      for (int i = 0; i < 256; ++i) own.push_back(settings.sigma * g.Gaussian());
      auto player =
          std::make_shared<Player>(*route, std::move(noise), std::move(own), settings.reaction);
      const StageTestResult r =
          prepared.Play({}, [player](double now, GameObject& s, GameObject& c,
                                     std::vector<double>& out) { (*player)(now, s, c, out); });
      if (r.error.empty() && r.cleared) ++clears;
    }
    f.clears.push_back(clears);
  }
  return f;
}

nlohmann::json ToJson(const ReactiveFigures& f) {
  return {{"stage", f.stage},       {"phase", f.phase},       {"randomTurret", f.randomTurret},
          {"recorded", f.recorded}, {"seedClears", f.clears}, {"seedTrials", f.trials}};
}

ReactiveFigures ReactiveFromJson(const nlohmann::json& j) {
  ReactiveFigures f;
  if (!j.is_object()) return f;
  f.stage = j.value("stage", 0);
  f.phase = j.value("phase", 0);
  f.randomTurret = j.value("randomTurret", false);
  f.recorded = j.value("recorded", false);
  f.trials = j.value("seedTrials", 0);
  if (j.contains("seedClears") && j["seedClears"].is_array())
    for (const auto& v : j["seedClears"])
      if (v.is_number_integer()) f.clears.push_back(v.get<int>());
  return f;
}

bool MergeReactiveIntoTable(nlohmann::json& table, const std::vector<ReactiveFigures>& figures,
                            const std::vector<unsigned>& seeds) {
  if (!table.is_object() || !table.contains("stages") || !table["stages"].is_array()) return false;
  bool all = true;
  for (const ReactiveFigures& f : figures) {
    if (!f.randomTurret) continue;
    nlohmann::json* line = nullptr;
    for (auto& e : table["stages"])
      if (e.is_object() && e.value("stage", 0) == f.stage && e.contains("phases")) {
        e["seeds"] = seeds;
        for (auto& p : e["phases"])
          if (p.is_object() && p.value("phase", -1) == f.phase) line = &p;
      }
    if (line == nullptr) {
      all = false;
      continue;
    }
    (*line)["seedClears"] = f.clears;
    (*line)["seedTrials"] = f.trials;
  }
  return all;
}

}  // namespace upward::fairness
