/*
 * Advertisements forward their requests to the network that made them. The factory methods build
 * them as shared objects and pass them to Adopt before the caller sees them, so a network can
 * track them weakly from the start.
 */
#include "platform/ads/AdNetwork.h"

namespace upward {

Advertisement::Advertisement(AdNetwork& network, AdKind kind, std::string unitId)
    : network_(&network), kind_(kind), unitId_(std::move(unitId)) {}

// Calls through a raw pointer, so the network must outlive its advertisements.
Advertisement::~Advertisement() { network_->Forget(*this); }

void Advertisement::LoadAd(const AdRequest& /*request*/) { network_->Load(*this); }

void BannerAd::Show() {
  // shown_ records only the request; the network decides whether the banner is visible.
  shown_ = true;
  network_->SetBannerShown(*this, true);
}

void BannerAd::Hide() {
  shown_ = false;
  network_->SetBannerShown(*this, false);
}

void InterstitialAd::Show() { network_->ShowFullScreen(*this); }

void RewardedAd::Show() { network_->ShowFullScreen(*this); }

std::shared_ptr<BannerAd> AdNetwork::CreateBanner(const std::string& unitId, AdSize size,
                                                  AdPosition position) {
  auto ad = std::make_shared<BannerAd>(*this, unitId, size, position);
  Adopt(ad);
  return ad;
}

std::shared_ptr<InterstitialAd> AdNetwork::CreateInterstitial(const std::string& unitId) {
  auto ad = std::make_shared<InterstitialAd>(*this, unitId);
  Adopt(ad);
  return ad;
}

std::shared_ptr<RewardedAd> AdNetwork::CreateRewarded(const std::string& unitId) {
  auto ad = std::make_shared<RewardedAd>(*this, unitId);
  Adopt(ad);
  return ad;
}

}  // namespace upward
