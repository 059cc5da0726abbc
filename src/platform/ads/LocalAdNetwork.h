#pragma once
// The local advertising network: serves "house" advertisements the game draws itself, with fill,
// latency and failures set for tests and demos. Its draws come from a seeded stream of its own,
// taken on the main thread when a request is made, so advertising never moves the game's random
// draws. Its events are timed on the run's real-time clock (the wall clock in a window, the
// simulated clock headless; pause does not stop it). Headless, each event is taken in at the first
// frame whose time has passed it, so equal runs stay equal; with the worker thread, events come
// back from that thread and are taken in at the next frame after they arrive.
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Ref.h"
#include "platform/Time.h"
#include "platform/ads/AdNetwork.h"

namespace upward {

class AdEventThread;
class Button;
class GameObject;
class Text;

enum class AdFailMode { None, Load, Show };

struct LocalAdSettings {
  // Share of load requests that get an advertisement, 0 to 1.
  double fill = 1.0;
  // Seconds from a load request to its answer.
  double latency = 0.5;
  AdFailMode fail = AdFailMode::None;
  std::uint32_t seed = 1;
  // Report from a worker thread, as an outside SDK does (the window build).
  bool workerThread = false;
};

// Seconds a full-screen advertisement stays up before it can be closed, and before the rewarded
// one pays.
inline constexpr double INTERSTITIAL_CLOSE_AFTER = 3.0;
inline constexpr double REWARD_AFTER = 10.0;

class LocalAdNetwork final : public AdNetwork {
 public:
  // time: the scene's clocks, read on the main thread only.
  LocalAdNetwork(LocalAdSettings settings, const Time& time);
  ~LocalAdNetwork() override;

  void Initialize(const std::string& appId) override;
  bool IsInitialized() const override { return initialized_; }
  void SetPersonalised(bool personalised) override { personalised_ = personalised; }
  bool personalised() const { return personalised_; }
  const std::string& appId() const { return appId_; }
  const LocalAdSettings& settings() const { return settings_; }

  // The objects that show the advertisements: "Banner", "Interstitial" and "Rewarded" under
  // root. Without them the network still answers, it just shows nothing.
  void SetViews(GameObject* root);

  // Takes the frame's taps and Back for a full-screen advertisement while one is up.
  void BeginFrame(Scene& scene) override;
  // Takes in the events that are due and runs the full-screen countdowns.
  void Poll(Scene& scene) override;

  // What the player has seen: for the dump and the tests.
  bool bannerVisible() const;
  // The banner is up and its view is on the screen (without views nothing is shown).
  bool bannerOnScreen() const;
  bool fullScreenUp() const { return showing_.up; }
  AdKind fullScreenKind() const { return showing_.kind; }
  int interstitialShows() const { return interstitialShows_; }
  int rewardedShows() const { return rewardedShows_; }
  // Load requests made so far, by kind.
  int loadRequests(AdKind kind) const { return loadRequests_[static_cast<int>(kind)]; }
  // Events waiting to be taken in.
  size_t pendingEvents() const;

  // Closes the full-screen advertisement as its close button does; false when it cannot be
  // closed yet (or none is up).
  bool CloseFullScreen();

  void Load(Advertisement& ad) override;
  void SetBannerShown(BannerAd& banner, bool shown) override;
  void ShowFullScreen(Advertisement& ad) override;
  void Forget(Advertisement& ad) override;

 protected:
  void Adopt(const std::shared_ptr<Advertisement>& ad) override;

 private:
  enum class EventKind { Loaded, FailedToLoad, Opening, Closed, EarnedReward, FailedToShow };
  struct Event {
    std::uint64_t id = 0;
    double due = 0.0;
    std::weak_ptr<Advertisement> ad;
    EventKind kind = EventKind::Loaded;
    std::string message;
  };
  struct View {
    Ref<GameObject> root;
    Ref<GameObject> creatives;
    Ref<Text> countdown;
    Ref<GameObject> closeButton;
    Ref<GameObject> earned;
    // What to do for the reward, until it is earned: "Earned" takes its place.
    Ref<GameObject> hint;
  };
  struct Showing {
    bool up = false;
    AdKind kind = AdKind::Interstitial;
    std::weak_ptr<Advertisement> ad;
    double openedAt = 0.0;
    bool earned = false;
  };

  std::weak_ptr<Advertisement> Find(Advertisement& ad) const;
  void Schedule(Advertisement& ad, EventKind kind, double delay, std::string message = {});
  void Deliver(const Event& event);
  void UpdateFullScreen();
  void UpdateBannerView();
  View* ViewFor(AdKind kind);
  bool Closable() const;
  double Roll();

  LocalAdSettings settings_;
  const Time* time_;
  std::mt19937 stream_;
  bool initialized_ = false;
  bool personalised_ = false;
  std::string appId_;
  std::vector<std::weak_ptr<Advertisement>> ads_;
  std::weak_ptr<Advertisement> banner_;
  bool bannerShown_ = false;

  std::uint64_t nextId_ = 1;
  // Headless: the events by due time (ties by id). With the worker thread: the events it holds
  // the ids of, and the ids it has handed back.
  std::vector<Event> due_;
  std::unordered_map<std::uint64_t, Event> inFlight_;
  mutable std::mutex arrivedMutex_;
  std::vector<std::uint64_t> arrived_;
  std::unique_ptr<AdEventThread> thread_;

  Ref<GameObject> bannerView_;
  View interstitialView_;
  View rewardedView_;
  Showing showing_;
  int interstitialShows_ = 0;
  int rewardedShows_ = 0;
  int loadRequests_[3] = {0, 0, 0};
};

// Reads "load", "show" or "none"; false for anything else.
bool ParseAdFailMode(const std::string& text, AdFailMode& out);

}  // namespace upward
