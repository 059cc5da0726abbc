#pragma once
// Starts the outside services when the game starts (the cross-promotion list, the advertising
// wrapper's hand-over, the frame rate, the social, analytics and attribution SDKs) and runs the
// cross-promotion panel: the list fetched from the promotion server, cached in the preference
// store, and the app shown on each showing.
#include <optional>
#include <string>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Task.h"
#include "services/B_Apps.h"

namespace upward {

class AdsManager;
class CPVideo;
class PreferenceStore;

class SDKController : public Component {
 public:
  // Path of the server endpoint on the promotion host.
  static constexpr const char* ENDPOINT_PATH = "/crosspromotion/serve_ads_video.php";
  // Largest list reply taken; a longer one fails and changes nothing.
  static constexpr size_t MAX_LIST_BYTES = 256u * 1024u;
  // Largest list read back from the store: a reply of MAX_LIST_BYTES as it is kept, wrapped.
  static constexpr size_t MAX_STORED_LIST_BYTES = MAX_LIST_BYTES + sizeof("{\"apps\":}") - 1;

  Ref<AdsManager> adsManager;
  Ref<CPVideo> cpVideo;
  std::string urlAds;
  std::string packageApp;
  std::optional<B_Apps> cpApps;
  B_App currentCpApp;
  int platform = 1;
  bool isLoaded = false;
  int roll = 0;
  std::string ATTRIBUTION_SDK_KEY;
  std::string ATTRIBUTION_APP_ID_ANDROID;
  std::string ATTRIBUTION_APP_ID_IOS;

  SDKController();

  // The one SDK controller: found in the scene, or created on a new object "SDKController".
  static SDKController* Instance();

  void Awake() override;
  void Start() override;

  // Loads the cached list and starts a fetch.
  void Init();
  // Starts a fetch.
  void LoadCPVideo();
  // Fetches again until one fetch has succeeded, then shows the panel with the next app.
  void ShowCPVideo();
  // Stops and hides the panel.
  void HideCPVideo();
  // The fetch of the list.
  Task _Load();

  // Social SDK callbacks.
  void InitCallback();
  void OnHideApp(bool isGameShown);

  // The address of the list request: the endpoint with this app's package and platform.
  std::string RequestAddress() const;

  // What the panel shows, for the state dump.
  int socialActivations() const { return activations_; }
  bool panelShown() const;

 private:
  int activations_ = 0;
  // Whether the promotion list is asked for at all (not in a stage test).
  bool fetchList_ = true;
  // The time scale in force when the social SDK covered the game, given back when it uncovers.
  std::optional<float> scaleBeforeHide_;
};

// The list kept in the store under "cpvideo", read within SDKController::MAX_STORED_LIST_BYTES as
// a reply is: absent when there is none or it is damaged; a longer one is not read, and is cleared
// in the store so that the next fetch replaces it and no later start pays for it again.
std::optional<B_Apps> ReadStoredList(PreferenceStore& store);

// "host[:port]" of the promotion server this build talks to, unless the command line names one.
const char* DefaultPromoHost();

}  // namespace upward
