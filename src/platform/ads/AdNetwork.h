#pragma once
// The advertising kind: a network initialised with an app id that makes banner, interstitial and
// rewarded advertisements. Each advertisement is loaded with a request, shown, and reports what
// happens to it through its events. Events reach the handlers only on the main loop, in the frame
// phase the network delivers them in, however the network itself learns of them.
#include <functional>
#include <memory>
#include <string>

#include "platform/EngineSystem.h"

namespace upward {

// An advertisement request; built with no options (no keywords, no test devices, no targeting).
struct AdRequest {};

// The banner sizes and places a network offers; the standard size at the bottom is the only one.
enum class AdSize { Banner };
enum class AdPosition { Bottom };

enum class AdKind { Banner, Interstitial, Rewarded };

class AdNetwork;

// What every advertisement keeps: its unit, whether it is loaded, and the network that serves it.
class Advertisement {
 public:
  Advertisement(AdNetwork& network, AdKind kind, std::string unitId);
  virtual ~Advertisement();
  Advertisement(const Advertisement&) = delete;
  Advertisement& operator=(const Advertisement&) = delete;

  AdKind kind() const { return kind_; }
  const std::string& unitId() const { return unitId_; }
  // Starts loading; the loaded or failed-to-load event follows.
  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return loaded_; }

  // Set by the network on the main loop as its events arrive.
  void MarkLoaded(bool loaded) { loaded_ = loaded; }

  // The events every kind reports; the rewarded kind has two more of its own.
  std::function<void()> OnAdLoaded;
  std::function<void(const std::string& message)> OnAdFailedToLoad;
  std::function<void()> OnAdOpening;
  std::function<void()> OnAdClosed;
  std::function<void()> OnAdLeavingApplication;

 protected:
  AdNetwork* network_;

 private:
  AdKind kind_;
  std::string unitId_;
  bool loaded_ = false;
};

class BannerAd final : public Advertisement {
 public:
  BannerAd(AdNetwork& network, std::string unitId, AdSize adSize, AdPosition adPosition)
      : Advertisement(network, AdKind::Banner, std::move(unitId)),
        size(adSize),
        position(adPosition) {}
  const AdSize size;
  const AdPosition position;

  // Visible while shown and loaded.
  void Show();
  void Hide();
  bool IsShown() const { return shown_; }

 private:
  bool shown_ = false;
};

class InterstitialAd final : public Advertisement {
 public:
  InterstitialAd(AdNetwork& network, std::string unitId)
      : Advertisement(network, AdKind::Interstitial, std::move(unitId)) {}

  // Shows it full screen if it is loaded; an advertisement is shown at most once.
  void Show();
};

class RewardedAd final : public Advertisement {
 public:
  RewardedAd(AdNetwork& network, std::string unitId)
      : Advertisement(network, AdKind::Rewarded, std::move(unitId)) {}

  std::function<void()> OnUserEarnedReward;
  std::function<void(const std::string& message)> OnAdFailedToShow;

  // Shows it full screen; failed-to-show follows when it cannot be.
  void Show();
};

// The network. It is an engine system: it delivers its events and runs its full-screen views
// inside the frame.
class AdNetwork : public EngineSystem {
 public:
  // Starts the network for an app; nothing loads before this.
  virtual void Initialize(const std::string& appId) = 0;
  virtual bool IsInitialized() const = 0;
  // Whether the player agreed to personalised advertising; until told, only non-personalised.
  virtual void SetPersonalised(bool personalised) = 0;

  std::shared_ptr<BannerAd> CreateBanner(const std::string& unitId, AdSize size,
                                         AdPosition position);
  std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId);
  std::shared_ptr<RewardedAd> CreateRewarded(const std::string& unitId);

  // What the advertisements ask of the network; the network holds them only weakly, so a
  // dropped advertisement hears nothing more.
  virtual void Load(Advertisement& ad) = 0;
  virtual void SetBannerShown(BannerAd& banner, bool shown) = 0;
  virtual void ShowFullScreen(Advertisement& ad) = 0;
  virtual void Forget(Advertisement& ad) = 0;

 protected:
  virtual void Adopt(const std::shared_ptr<Advertisement>& ad) = 0;
};

}  // namespace upward
