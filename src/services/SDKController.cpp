/*
 * Brings up the outside services with the game and feeds the cross-promotion panel. Awake applies
 * the command-line settings, then Init takes the list cached in the preference store and starts
 * _Load, whose successful reply replaces both the list in memory and the cached copy. ShowCPVideo
 * works from whatever list is at hand and hands one app to the panel, so a slow or failed fetch
 * never blocks it. The social SDK reports back through InitCallback and OnHideApp, the latter
 * freezing and restoring game time.
 */
#include "services/SDKController.h"

#include <cctype>
#include <mutex>

#include "core/GameStore.h"
#include "core/StoredKeys.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ads/AdNetwork.h"
#include "platform/analytics/Analytics.h"
#include "platform/net/FetchService.h"
#include "platform/sdk/Attribution.h"
#include "platform/sdk/Social.h"
#include "platform/store/PreferenceStore.h"
#include "services/AdsManager.h"
#include "services/CPVideo.h"
#include "services/PromoSettings.h"
#include "world/GameManager.h"

namespace upward {

namespace {

// Query values are percent-encoded: a package name from the scene never changes the request's
// shape.
std::string UrlEncode(std::string_view text) {
  // The loop reads unsigned chars: isalnum must not be given a negative value, and both HEX
  // indexes stay within 0 to 15. A space (0x20) becomes "%20", and each byte of a multi-byte
  // character is escaped separately.
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : text) {
    if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += HEX[ch >> 4];
      out += HEX[ch & 15];
    }
  }
  return out;
}

// The lock is recursive because Instance holds it while waking a new holder, and the Awake this
// runs takes it again on the same thread.
struct SdkClassState {
  Ref<SDKController> instance;
  std::recursive_mutex lock;
};

}  // namespace

const char* DefaultPromoHost() { return UPWARD_PROMO_HOST; }

// These are the build's defaults; Awake may still replace urlAds.
SDKController::SDKController()
    : urlAds(std::string("https://") + DefaultPromoHost() + ENDPOINT_PATH),
      packageApp(UPWARD_PACKAGE_NAME),
      ATTRIBUTION_SDK_KEY(UPWARD_ATTRIBUTION_SDK_KEY),
      ATTRIBUTION_APP_ID_ANDROID(UPWARD_ATTRIBUTION_APP_ID_ANDROID),
      ATTRIBUTION_APP_ID_IOS(UPWARD_ATTRIBUTION_APP_ID_IOS) {}

// Null when there is no current scene. A controller already in the scene is preferred over
// creating one, and the first found is kept for later calls.
SDKController* SDKController::Instance() {
  Scene* scene = Scene::Current();
  if (scene == nullptr) return nullptr;
  SdkClassState& state = scene->ClassState<SdkClassState>();
  std::lock_guard guard(state.lock);
  if (!state.instance) {
    std::vector<SDKController*> found = scene->FindComponents<SDKController>();
    if (!found.empty()) {
      state.instance = found.front();
    } else {
      // Built inactive and woken once known, so the start-up it runs finds this one.
      GameObject& holder = scene->CreateObject("SDKController");
      holder.SetActive(false);
      state.instance = &holder.AddComponent<SDKController>();
      holder.SetActive(true);
    }
  }
  return state.instance.Get();
}

void SDKController::Awake() {
  {
    SdkClassState& state = scene().ClassState<SdkClassState>();
    std::lock_guard guard(state.lock);
    // The first controller registered stays the instance; a later one waking up does not displace
    // it.
    if (!state.instance) state.instance = this;
  }
  // The command line may point the game at another promotion server (tests, demos).
  if (const PromoSettings* settings = scene().Service<PromoSettings>(); settings != nullptr) {
    if (!settings->host.empty()) urlAds = "https://" + settings->host + ENDPOINT_PATH;
    fetchList_ = settings->fetch;
  }

  // Must follow the settings above: the fetch it starts depends on urlAds and fetchList_.
  Init();
  gameObject().MarkSurvivesSceneChange();
  // A scene without an advertising network (advertising switched off, a stage test) hands over
  // no wrapper, so the game controller makes no advertising call at all.
  if (GameManager* game = GameManager::Instance())
    game->adsManager = scene().GetSystem<AdNetwork>() != nullptr ? adsManager.Get() : nullptr;
  scene().time().targetFrameRate = 30;

  Social* social = scene().GetSystem<Social>();
  if (social == nullptr) return;
  if (social->IsInitialized()) {
    social->ActivateApp();
    ++activations_;
    return;
  }
  // The callbacks may arrive after this component is gone, so they hold a Ref and test it instead
  // of capturing a bare this.
  Ref<SDKController> self(this);
  social->Init(
      [self] {
        if (self) self->InitCallback();
      },
      [self](bool shown) {
        if (self) self->OnHideApp(shown);
      });
}

// The attribution key, logging switch and app id are all set before Initialize. The log switch
// applies even when there is no attribution service.
void SDKController::Start() {
  if (Analytics* analytics = scene().Service<Analytics>()) analytics->Initialize();
  Attribution* attribution = scene().Service<Attribution>();
  if (attribution != nullptr) attribution->SetKey(ATTRIBUTION_SDK_KEY);
  SetLogOutput(LOG_ENABLED);
  if (attribution != nullptr) {
    attribution->SetDebugLogging(LOG_ENABLED);
    attribution->SetAppId(ATTRIBUTION_APP_ID_ANDROID);
    attribution->Initialize(ATTRIBUTION_SDK_KEY, "AttributionCallbacks");
  }
}

// The callback carries no result, so success is read from IsInitialized.
void SDKController::InitCallback() {
  Social* social = scene().GetSystem<Social>();
  if (social != nullptr && social->IsInitialized()) {
    social->ActivateApp();
    ++activations_;
  } else {
    Log("social SDK: initialisation failed");
  }
}

void SDKController::OnHideApp(bool isGameShown) {
  Time& time = scene().time();
  if (!isGameShown) {
    // Covered twice without an uncover in between: the first scale is the one to give back.
    if (!scaleBeforeHide_) scaleBeforeHide_ = time.timeScale;
    time.timeScale = 0.0f;
    return;
  }
  // Uncovered: the scale from before the cover, so a game paused under the pause screen stays
  // paused; 1 when the cover was never seen.
  time.timeScale = scaleBeforeHide_.value_or(1.0f);
  // Emptied so that the next cover records the scale of its own moment; a value left here would
  // block that.
  scaleBeforeHide_.reset();
}

// With package "a b" and platform 1 the query is "?pkg=a%20b&plt=1".
std::string SDKController::RequestAddress() const {
  return urlAds + "?pkg=" + UrlEncode(packageApp) + "&plt=" + std::to_string(platform);
}

// Reading the cache leaves isLoaded false, so ShowCPVideo keeps fetching until a reply succeeds.
void SDKController::Init() {
  platform = 1;
  if (PreferenceStore* store = StoreOf(*this)) cpApps = ReadStoredList(*store);
  StartTask(_Load());
}

std::optional<B_Apps> ReadStoredList(PreferenceStore& store) {
  bool tooLong = false;
  const std::string cached = store.GetStringAtMost(
      StoredKeys::CP_VIDEO, "", SDKController::MAX_STORED_LIST_BYTES, &tooLong);
  if (tooLong) {
    Log("cross-promotion: the cached list is over ", SDKController::MAX_STORED_LIST_BYTES,
        " bytes; dropped, to be fetched again");
    store.SetString(StoredKeys::CP_VIDEO, "");
    return std::nullopt;
  }
  // An empty string means no list, whether none was ever stored or an overlong one was cleared.
  if (cached.empty()) return std::nullopt;
  ParsedRecord<B_Apps> parsed = ParseApps(cached);
  if (!parsed.ok()) {
    Log("cross-promotion: the cached list is damaged (", parsed.error, "); ignored");
    return std::nullopt;
  }
  return std::move(parsed.value);
}

void SDKController::LoadCPVideo() { StartTask(_Load()); }

// Each early exit leaves cpApps, isLoaded and the cached copy as they were.
Task SDKController::_Load() {
  FetchService* fetch = scene().GetSystem<FetchService>();
  if (fetch == nullptr || !fetchList_) co_return;
  FetchResult reply = co_await Await(fetch->Get(RequestAddress(), MAX_LIST_BYTES));
  if (!reply.ok()) co_return;
  std::string wrapped;
  ParsedRecord<B_Apps> parsed = ParseReply(reply.text, &wrapped);
  if (!parsed.ok()) {
    Log("cross-promotion: reply ignored: ", parsed.error);
    co_return;
  }
  cpApps = std::move(parsed.value);
  isLoaded = true;
  // The wrapped form is stored, since that is what ParseApps reads back at the next start.
  StoreSetString(*this, StoredKeys::CP_VIDEO, wrapped);
}

// The fetch is not awaited. Without a panel or any app the call ends before roll advances.
void SDKController::ShowCPVideo() {
  if (!cpApps) {
    isLoaded = false;
    StartTask(_Load());
  } else if (!isLoaded) {
    StartTask(_Load());
  }
  if (!cpVideo) return;
  if (!cpApps || cpApps->Apps().empty()) return;
  // Even rolls pick an app and odd ones repeat it: roll 0 picks, 1 repeats, 2 picks again.
  // currentCpApp is a copy, so a list fetched in between does not alter the repeat.
  if (roll % 2 == 0) {
    const int count = static_cast<int>(cpApps->Apps().size());
    Random* random = scene().Service<Random>();
    const int index = random != nullptr ? random->Range(0, count) : 0;
    currentCpApp = cpApps->Apps()[static_cast<size_t>(index)];
  }
  roll += 1;
  cpVideo->Play(currentCpApp.AppTitle(), currentCpApp.VideoURL, currentCpApp.AppURL());
}

void SDKController::HideCPVideo() {
  if (cpVideo) cpVideo->Stop();
}

// A panel under an inactive parent counts as not shown.
bool SDKController::panelShown() const {
  return cpVideo && cpVideo->gameObject().activeInHierarchy();
}

}  // namespace upward
