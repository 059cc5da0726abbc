/*
 * Ties the names of the service components and their fields to the C++ members behind them, so
 * that the registry can reach them by name.
 */
#include "services/ServicesComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"
#include "services/AdsManager.h"
#include "services/CPVideo.h"
#include "services/SDKController.h"

namespace upward {

// The strings are the lookup keys, separate from the C++ identifiers: renaming a member does not
// change its key.
void RegisterServicesComponents(ComponentRegistry& r) {
  r.Register<AdsManager>("AdsManager")
      .Field("APP_ID_ANDROID", &AdsManager::APP_ID_ANDROID)
      .Field("BANNER_ANDROID", &AdsManager::BANNER_ANDROID)
      .Field("INTERSTITIAL_ANDROID", &AdsManager::INTERSTITIAL_ANDROID)
      .Field("REWARDED_VIDEO_ANDROID", &AdsManager::REWARDED_VIDEO_ANDROID)
      .Field("APP_ID_IOS", &AdsManager::APP_ID_IOS)
      .Field("BANNER_IOS", &AdsManager::BANNER_IOS)
      .Field("INTERSTITIAL_IOS", &AdsManager::INTERSTITIAL_IOS)
      .Field("REWARDED_VIDEO_IOS", &AdsManager::REWARDED_VIDEO_IOS);
  // Working state such as urlAds, cpApps and roll is not registered; the controller sets it while
  // running.
  r.Register<SDKController>("SDKController")
      .Field("adsManager", &SDKController::adsManager)
      .Field("cpVideo", &SDKController::cpVideo)
      .Field("packageApp", &SDKController::packageApp)
      .Field("ATTRIBUTION_SDK_KEY", &SDKController::ATTRIBUTION_SDK_KEY)
      .Field("ATTRIBUTION_APP_ID_ANDROID", &SDKController::ATTRIBUTION_APP_ID_ANDROID)
      .Field("ATTRIBUTION_APP_ID_IOS", &SDKController::ATTRIBUTION_APP_ID_IOS);
  // urlClicked is left out because Play sets it on each showing. Clicked is registered as an
  // operation, not a field.
  r.Register<CPVideo>("CPVideo")
      .Field("videoPlayer", &CPVideo::videoPlayer)
      .Field("gameTitle", &CPVideo::gameTitle)
      .Operation("Clicked", &CPVideo::Clicked);
}

}  // namespace upward
