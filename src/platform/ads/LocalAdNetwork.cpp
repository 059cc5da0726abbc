/*
 * Answers each advertisement request with an event that is handed over later, never from inside
 * the request itself. Load picks the answer, Schedule files it either in the due-ordered list or
 * with the worker thread, and Poll collects what is ready and passes it to Deliver, which calls
 * the handlers. A single Showing record stands for the full-screen advertisement: ShowFullScreen
 * fills it, UpdateFullScreen runs its countdown and CloseFullScreen clears it. Everything here
 * belongs to the main thread except arrived_, which the worker fills under arrivedMutex_.
 */
#include "platform/ads/LocalAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ads/AdEventThread.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace upward {

// The match is exact and case-sensitive; on any other text out keeps the value it had.
bool ParseAdFailMode(const std::string& text, AdFailMode& out) {
  if (text == "none") {
    out = AdFailMode::None;
  } else if (text == "load") {
    out = AdFailMode::Load;
  } else if (text == "show") {
    out = AdFailMode::Show;
  } else {
    return false;
  }
  return true;
}

LocalAdNetwork::LocalAdNetwork(LocalAdSettings settings, const Time& time)
    : settings_(settings), time_(&time), stream_(settings.seed) {
  // Out-of-range settings would make every draw meaningless; keep them in their ranges.
  if (!(settings_.fill >= 0.0)) settings_.fill = 0.0;
  settings_.fill = std::min(settings_.fill, 1.0);
  // The negated comparison also catches NaN, which fails every ordering test; infinity needs the
  // separate check.
  if (!(settings_.latency >= 0.0) || !std::isfinite(settings_.latency)) settings_.latency = 0.0;
  if (settings_.workerThread) {
    try {
      thread_ = std::make_unique<AdEventThread>([this](std::uint64_t id) {
        // Runs on the worker thread, so it only queues the id; the event itself stays in
        // inFlight_, which the main thread alone touches.
        std::lock_guard lock(arrivedMutex_);
        arrived_.push_back(id);
      });
    } catch (const std::system_error& e) {
      // A system at its thread limit: the answers come at frame time, as headless, rather than
      // the launch ending here.
      Log("advertising: no worker thread (", e.what(), "); answers are taken in at frame time");
    }
  }
}

LocalAdNetwork::~LocalAdNetwork() {
  // The thread calls back into this object; it must be gone before the members it touches.
  thread_.reset();
}

void LocalAdNetwork::Initialize(const std::string& appId) {
  appId_ = appId;
  // Load tests this when the request is made, so a request made earlier still fails after the
  // network has started.
  initialized_ = true;
}

void LocalAdNetwork::SetViews(GameObject* root) {
  if (root == nullptr) return;
  auto view = [&](const char* name, View& out) {
    GameObject* o = root->Find(name);
    if (o == nullptr) {
      Log("advertising: the views have no ", name);
      return;
    }
    out.root = o;
    out.creatives = o->Find("Creatives");
    if (GameObject* c = o->Find("Countdown")) out.countdown = c->GetComponent<Text>();
    out.closeButton = o->Find("CloseButton");
    out.earned = o->Find("Earned");
    out.hint = o->Find("Hint");
    if (out.closeButton)
      if (Button* b = out.closeButton->GetComponent<Button>())
        b->AddListener([this] { CloseFullScreen(); });
    o->SetActive(false);
  };
  view("Interstitial", interstitialView_);
  view("Rewarded", rewardedView_);
  bannerView_ = root->Find("Banner");
  UpdateBannerView();
}

double LocalAdNetwork::Roll() { return std::uniform_real_distribution<double>(0.0, 1.0)(stream_); }

// There is one banner strip, so the newest banner takes it over and starts hidden until its own
// Show.
void LocalAdNetwork::Adopt(const std::shared_ptr<Advertisement>& ad) {
  std::erase_if(ads_, [](const std::weak_ptr<Advertisement>& w) { return w.expired(); });
  ads_.push_back(ad);
  if (ad->kind() == AdKind::Banner) {
    banner_ = ad;
    bannerShown_ = false;
    UpdateBannerView();
  }
}

void LocalAdNetwork::Forget(Advertisement& /*ad*/) {
  // The advertisement is being destroyed: its weak entries expire with it and its pending events
  // find no one. Only the banner strip needs to follow at once.
  UpdateBannerView();
}

// Gives the weak pointer that matches a plain reference. An advertisement that was never adopted
// gets an empty one, and Deliver then drops its events.
std::weak_ptr<Advertisement> LocalAdNetwork::Find(Advertisement& ad) const {
  for (const std::weak_ptr<Advertisement>& w : ads_) {
    if (auto s = w.lock(); s.get() == &ad) return w;
  }
  return {};
}

void LocalAdNetwork::Schedule(Advertisement& ad, EventKind kind, double delay,
                              std::string message) {
  Event e;
  e.id = nextId_++;
  e.due = time_->realTime + delay;
  e.ad = Find(ad);
  e.kind = kind;
  e.message = std::move(message);
  if (thread_) {
    // Copied first, because e is moved into the map before the id is posted.
    const std::uint64_t id = e.id;
    inFlight_.emplace(id, std::move(e));
    thread_->Post(id, delay);
    return;
  }
  // Keep the list in due order; equal times keep the order they were made in.
  auto at = std::upper_bound(due_.begin(), due_.end(), e.due,
                             [](double due, const Event& x) { return due < x.due; });
  due_.insert(at, std::move(e));
}

void LocalAdNetwork::Load(Advertisement& ad) {
  // One draw per request whatever the settings, so the stream's later draws do not depend on them.
  const double draw = Roll();
  ++loadRequests_[static_cast<int>(ad.kind())];
  ad.MarkLoaded(false);
  if (!initialized_) {
    Schedule(ad, EventKind::FailedToLoad, settings_.latency, "the network is not initialised");
  } else if (settings_.fail == AdFailMode::Load) {
    Schedule(ad, EventKind::FailedToLoad, settings_.latency, "network error");
  } else if (draw >= settings_.fill) {
    // A draw equal to fill is refused: with fill 0.25, a draw of 0.24 loads and 0.25 does not.
    // Draws lie in [0, 1), so fill 1 accepts them all and fill 0 none.
    Schedule(ad, EventKind::FailedToLoad, settings_.latency, "no fill");
  } else {
    Schedule(ad, EventKind::Loaded, settings_.latency);
  }
}

void LocalAdNetwork::SetBannerShown(BannerAd& banner, bool shown) {
  // A banner that a newer one has replaced can no longer change the strip.
  if (banner_.lock().get() != &banner) return;
  bannerShown_ = shown;
  UpdateBannerView();
}

bool LocalAdNetwork::bannerVisible() const {
  auto banner = banner_.lock();
  return banner != nullptr && bannerShown_ && banner->IsLoaded();
}

bool LocalAdNetwork::bannerOnScreen() const {
  return bannerVisible() && bannerView_ && bannerView_->activeInHierarchy();
}

void LocalAdNetwork::UpdateBannerView() {
  if (bannerView_) bannerView_->SetActive(bannerVisible());
}

LocalAdNetwork::View* LocalAdNetwork::ViewFor(AdKind kind) {
  if (kind == AdKind::Interstitial) return &interstitialView_;
  if (kind == AdKind::Rewarded) return &rewardedView_;
  return nullptr;
}

// A refused interstitial only leaves a log line, while a refused rewarded one also gets a
// FailedToShow event. Refusal comes before the loaded mark is cleared, so a loaded advertisement
// can be tried again.
void LocalAdNetwork::ShowFullScreen(Advertisement& ad) {
  const bool rewarded = ad.kind() == AdKind::Rewarded;
  auto refuse = [&](const char* why) {
    Log("advertising: cannot show the ", rewarded ? "rewarded" : "interstitial",
        " advertisement: ", why);
    if (rewarded) Schedule(ad, EventKind::FailedToShow, 0.0, why);
  };
  if (showing_.up) return refuse("another advertisement is up");
  if (!ad.IsLoaded()) return refuse("it is not loaded");
  if (settings_.fail == AdFailMode::Show) return refuse("the network failed to show it");

  // An advertisement is shown once; the wrapper asks for a new one after it closes.
  ad.MarkLoaded(false);
  showing_ = Showing{true, ad.kind(), Find(ad), time_->realTime, false};
  (rewarded ? rewardedShows_ : interstitialShows_) += 1;
  if (View* view = ViewFor(ad.kind())) {
    if (view->creatives) {
      const int n = view->creatives->transform().childCount();
      // With 3 creatives a roll of 0.7 gives 2.1, so index 2. With none, pick is -1 and the loop
      // does nothing, though the draw is still taken from the stream.
      const int pick = std::min(n - 1, static_cast<int>(Roll() * n));
      for (int i = 0; i < n; ++i)
        view->creatives->transform().GetChild(i)->gameObject().SetActive(i == pick);
    }
    if (view->earned) view->earned->SetActive(false);
    if (view->hint) view->hint->SetActive(true);
    if (view->root) view->root->SetActive(true);
  }
  // Sets the countdown and close button now, so the view does not open with what the last showing
  // left there.
  UpdateFullScreen();
  Schedule(ad, EventKind::Opening, 0.0);
}

bool LocalAdNetwork::Closable() const {
  if (!showing_.up) return false;
  // A rewarded advertisement may be closed at any time; closing it before REWARD_AFTER clears the
  // record, so no reward is scheduled.
  if (showing_.kind == AdKind::Rewarded) return true;
  return time_->realTime - showing_.openedAt + 1e-9 >= INTERSTITIAL_CLOSE_AFTER;
}

bool LocalAdNetwork::CloseFullScreen() {
  if (!Closable()) return false;
  // The copy keeps the kind and the advertisement after the reset, which already lets another one
  // be shown before the Closed event is delivered.
  const Showing closed = showing_;
  showing_ = Showing{};
  if (View* view = ViewFor(closed.kind))
    if (view->root) view->root->SetActive(false);
  if (auto ad = closed.ad.lock()) Schedule(*ad, EventKind::Closed, 0.0);
  return true;
}

void LocalAdNetwork::UpdateFullScreen() {
  if (!showing_.up) return;
  const double elapsed = time_->realTime - showing_.openedAt;
  const bool rewarded = showing_.kind == AdKind::Rewarded;
  if (rewarded && !showing_.earned && elapsed + 1e-9 >= REWARD_AFTER) {
    // Set before scheduling and tested above, so one showing pays at most once.
    showing_.earned = true;
    if (auto ad = showing_.ad.lock()) Schedule(*ad, EventKind::EarnedReward, 0.0);
  }
  View* view = ViewFor(showing_.kind);
  if (view == nullptr) return;
  const double until = rewarded ? REWARD_AFTER : INTERSTITIAL_CLOSE_AFTER;
  const bool counting = elapsed + 1e-9 < until;
  if (view->countdown) {
    view->countdown->gameObject().SetActive(counting);
    // Rounds up to whole seconds: 2.4 s into a rewarded one leaves 7.6 and shows 8. The 1e-9 stops
    // a remainder a hair over 7 from showing as 8.
    if (counting)
      view->countdown->SetText(std::to_string(static_cast<int>(std::ceil(until - elapsed - 1e-9))));
  }
  if (view->closeButton) view->closeButton->SetActive(Closable());
  if (view->earned) view->earned->SetActive(showing_.earned);
  if (view->hint) view->hint->SetActive(!showing_.earned);
}

void LocalAdNetwork::BeginFrame(Scene& scene) {
  if (!showing_.up) return;
  Input* input = scene.GetSystem<Input>();
  if (input == nullptr) return;
  // The close button has had its click from the interface already; Back closes as it does.
  if (input->GetBackDown()) CloseFullScreen();
  // Also runs when Back has just closed the advertisement, so the same press does not reach the
  // game underneath.
  input->ConsumeFrameInput();
}

void LocalAdNetwork::Poll(Scene& /*scene*/) {
  // Comes first so that, without the worker thread, a reward earned in this frame is delivered by
  // this same call.
  UpdateFullScreen();
  std::vector<Event> ready;
  if (thread_) {
    std::vector<std::uint64_t> ids;
    {
      // The lock covers only the swap; handlers run later without it and may post new events
      // freely.
      std::lock_guard lock(arrivedMutex_);
      ids.swap(arrived_);
    }
    for (std::uint64_t id : ids) {
      auto it = inFlight_.find(id);
      if (it == inFlight_.end()) continue;
      ready.push_back(std::move(it->second));
      inFlight_.erase(it);
    }
  } else {
    // Only what is due now; events the handlers cause wait for a later frame, so a handler that
    // asks again at once cannot keep this loop going.
    auto end = std::find_if(due_.begin(), due_.end(),
                            [&](const Event& e) { return e.due > time_->realTime + 1e-9; });
    // Due events leave the list before any handler runs, since a handler may schedule more and so
    // change due_.
    ready.assign(std::make_move_iterator(due_.begin()), std::make_move_iterator(end));
    due_.erase(due_.begin(), end);
  }
  for (const Event& e : ready) Deliver(e);
}

// An id the worker has handed back still counts until Poll removes its event from inFlight_.
size_t LocalAdNetwork::pendingEvents() const { return due_.size() + inFlight_.size(); }

void LocalAdNetwork::Deliver(const Event& e) {
  // This shared pointer keeps the advertisement alive through the call, even if its handler drops
  // the last other reference.
  auto ad = e.ad.lock();
  if (!ad) return;
  auto call = [](const auto& handler, auto&&... args) {
    if (handler) handler(args...);
  };
  auto* rewarded = dynamic_cast<RewardedAd*>(ad.get());
  switch (e.kind) {
    case EventKind::Loaded:
      // Marked before the handler is called, so OnAdLoaded can show the advertisement at once.
      ad->MarkLoaded(true);
      UpdateBannerView();
      call(ad->OnAdLoaded);
      break;
    case EventKind::FailedToLoad:
      ad->MarkLoaded(false);
      call(ad->OnAdFailedToLoad, e.message);
      break;
    case EventKind::Opening:
      call(ad->OnAdOpening);
      break;
    case EventKind::Closed:
      call(ad->OnAdClosed);
      break;
    case EventKind::EarnedReward:
      if (rewarded != nullptr) call(rewarded->OnUserEarnedReward);
      break;
    case EventKind::FailedToShow:
      if (rewarded != nullptr) call(rewarded->OnAdFailedToShow, e.message);
      break;
  }
}

}  // namespace upward
