/*
 * Builds the screens at start-up and afterwards decides which one is up. LoadAll is one long task
 * that loads the texts, instantiates the screens and preloads the game and its audio. Later moves
 * go through ChangeUIState, which looks both screens up in a table and either switches at once or
 * starts Fade, where the world is reset under cover. The screen references stay null until LoadAll
 * has built them, which is why their users check first.
 */
#include "screens/UIManager.h"

#include "core/Advertising.h"
#include "core/GameStore.h"
#include "core/StoredKeys.h"
#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Template.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "screens/UILanguageSelection.h"
#include "screens/uiCharacterSelection.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiIngame.h"
#include "screens/uiLoadingScreen.h"
#include "screens/uiResultScreen.h"
#include "services/SDKController.h"
#include "text/DatabaseManager.h"
#include "world/GameManager.h"

namespace upward {

// From here on, the play can reach the screens through the PlayScreens service without knowing
// this class.
void UIManager::Awake() { scene().ProvideService<PlayScreens>(&playScreens_); }

void UIManager::OnDestroy() {
  // Withdraws the service only if it is still this manager's own, so that a successor's
  // registration survives.
  if (scene().Service<PlayScreens>() == &playScreens_) scene().ProvideService<PlayScreens>(nullptr);
  SingletonComponent::OnDestroy();
}

void UIManager::Start() {
  if (runStartUp) StartTask(LoadAll());
}

namespace {

// The interface language a device language selects on the first launch; -1 for any other.
int LanguageOfDevice(const std::string& code) {
  if (code == "en") return ENGLISH;
  if (code == "fr") return FRANCE;
  if (code == "de") return GERMAN;
  if (code == "it") return ITALIAN;
  if (code == "pt") return PORTUGUESE;
  if (code == "es") return SPANISH;
  return -1;
}

}  // namespace

// Ends in one of two ways: startUpDone becomes true after the last step, or startUpError holds the
// reason and the remaining steps are dropped.
Task UIManager::LoadAll() {
  GameObject* holder = nullptr;

  // Step 0: settle the language and load the text database.
  int stored = StoreGetInt(*this, languageSaved, 0);
  if (stored < 0 || stored >= LANGUAGE_COUNT) {
    Log("stored \"SAVEDLANG\" ", stored, " is not a language; using English");
    stored = ENGLISH;
  }
  languageSelected = static_cast<Language>(stored);
  isAlreadySelectedLanguage = StoreGetInt(*this, isAlreadySelectedlanguageSaved, 0);
  std::string folder;
  // The flag is saved before the device language is examined, so detection happens once even if
  // that language has no match. The detected language itself is stored later, by the SetLanguage
  // call in the screen loop.
  if (isAlreadySelectedLanguage == 0) {
    isAlreadySelectedLanguage = 1;
    StoreSetInt(*this, isAlreadySelectedlanguageSaved, 1);
    StoreSave(*this);
    Input* input = scene().GetSystem<Input>();
    const int device = LanguageOfDevice(input ? input->systemLanguage() : std::string());
    if (device >= 0) {
      languageSelected = static_cast<Language>(device);
      folder = std::string(LanguageFolder(device));
    }
  }
  if (DatabaseManager* db = DatabaseManager::Instance()) co_await db->Init(folder);

  // Step 1.
  co_await NextPhysicsStep{};

  // Steps 2 to 21: the ten screens, two steps each.
  struct Row {
    const char* name;
    Ref<GameObject>* field;
    // Caches the screen's component for direct calls; null where the object alone is needed.
    std::function<void(GameObject*)> component;
    bool shown;
  };
  const Row rows[] = {
      {"LoadingScreen", &loadingScreen,
       [this](GameObject* o) {
         loadingScreenProperties = o ? o->GetComponent<uiLoadingScreen>() : nullptr;
       },
       true},
      {"HomeScreen", &homeScreen,
       [this](GameObject* o) {
         homeScreenProperties = o ? o->GetComponent<uiHomeScreen>() : nullptr;
       },
       false},
      {"CharacterSelectionScreen", &characterSelectionScreen,
       [this](GameObject* o) {
         characterSelectionScreenProperties = o ? o->GetComponent<uiCharacterSelection>() : nullptr;
       },
       false},
      {"InGameScreen", &ingameScreen,
       [this](GameObject* o) {
         ingameScreenProperties = o ? o->GetComponent<uiIngame>() : nullptr;
       },
       false},
      {"LeaveConfirmationPanel", &leaveConfirmationPanel, nullptr, false},
      {"PauseScreen", &pauseScreen, nullptr, false},
      {"ResultScreen", &resultScreen,
       [this](GameObject* o) {
         resultScreenProperties = o ? o->GetComponent<uiResultScreen>() : nullptr;
       },
       false},
      {"FadeIn", &fadeIn, nullptr, false},
      {"FadeOut", &fadeOut, nullptr, false},
      {"LanguageSelection", &languageScreen,
       [this](GameObject* o) {
         languageScreenProperties = o ? o->GetComponent<UILanguageSelection>() : nullptr;
       },
       false},
  };
  for (const Row& row : rows) {
    // Cleared for each row so that a failed build cannot pass for the previous screen. The
    // callback below writes to this local, which stays alive while LoadAll awaits LoadObject.
    holder = nullptr;
    const std::string path = std::string(UI_PATH) + row.name;
    co_await LoadObject(path, [&holder](GameObject* o) { holder = o; });
    if (holder == nullptr) {
      // Every later step needs the screens; stop with one clear error rather than limp on.
      startUpError = "cannot start: screen template " + path + " could not be built";
      Log(startUpError);
      co_return;
    }
    *row.field = holder;
    if (row.component) row.component(holder);
    holder->SetActive(row.shown);
    // The row has just set languageScreenProperties. Any earlier, SetLanguage would store the id
    // but leave the buttons and labels as they were.
    if (row.field == &languageScreen) SetLanguage(languageSelected);
    co_await NextPhysicsStep{};
  }

  // Step 22.
  holder = nullptr;
  if (loadingScreen) loadingScreen->transform().SetSiblingIndex(2);
  gameMaster = GameManager::Instance();
  audioMaster = AudioManager::Instance();
  co_await NextPhysicsStep{};

  // Step 23.
  ShowBanner(gameMaster ? gameMaster->adsManager : nullptr);
  if (gameMaster != nullptr) co_await gameMaster->PreLoad();
  // preloadError is read once PreLoad has finished; a failure there ends start-up with the loading
  // screen still showing.
  if (gameMaster != nullptr && !gameMaster->preloadError.empty()) {
    startUpError = "cannot start: " + gameMaster->preloadError;
    Log(startUpError);
    co_return;
  }

  // Step 24.
  if (audioMaster != nullptr) co_await audioMaster->LoadFullAudio();

  // Step 25.
  if (homeScreen) homeScreen->SetActive(true);
  if (homeScreenProperties) homeScreenProperties->Declare();
  if (SDKController* sdk = SDKController::Instance()) sdk->ShowCPVideo();
  // The panel has just moved itself above its siblings; the loading screen still covers the
  // start until its animation ends.
  if (loadingScreen) loadingScreen->transform().SetAsLastSibling();
  if (loadingScreenProperties) co_await loadingScreenProperties->LoadingAnim();

  // Step 26.
  if (loadingScreen) loadingScreen->SetActive(false);
  startUpDone = true;
}

// The parameters are taken by value because the task suspends before using act, and a reference to
// a caller's temporary might not last that long. A failed build still calls act, with null, and
// the caller handles it.
Task UIManager::LoadObject(std::string path, std::function<void(GameObject*)> act) {
  TemplateLibrary* templates = scene().templates();
  std::string error;
  GameObject* created =
      templates ? templates->Instantiate(path, scene(), canvas.Get(), &error) : nullptr;
  co_await NextPhysicsStep{};
  act(created);
}

// One row per screen: its object; whether it shows the banner and the cross-promotion panel;
// the game's time scale while it is up; what it does as it comes up; the screens a move from it
// reaches through the fade (a run ended or dropped: the world is reset under its cover); and what
// that fade covers on the way to it, up to the screen showing (none: it is never faded to).
struct UIManager::ScreenRow {
  int id = 0;
  Ref<GameObject> UIManager::*object = nullptr;
  bool banner = false;
  bool promotion = false;
  float timeScale = 1.0f;
  void (UIManager::*enter)() = nullptr;
  // A set of destination ids, one bit each. The fade also needs the destination to have a
  // behindFade, so both rows have to agree.
  unsigned fadeWhenLeavingFor = 0;
  Task (UIManager::*behindFade)(GameManager*) = nullptr;
};

namespace {
// Ids must lie between 0 and 31 to fit the mask; id 3 gives 8.
constexpr unsigned ScreenBit(int id) { return 1u << static_cast<unsigned>(id); }
constexpr unsigned EVERY_SCREEN = ~0u;
}  // namespace

// The rows are built once and live until the program ends, so RowOf can hand out pointers to them.
// Their order matters to ScreenOnShow, which returns the first active one. The loading screen, the
// fades and the leave panel have no row.
std::span<const UIManager::ScreenRow> UIManager::Screens() {
  static const ScreenRow rows[] = {
      {.id = HOME_SCREEN,
       .object = &UIManager::homeScreen,
       .banner = true,
       .promotion = true,
       .enter = &UIManager::EnterHome,
       .behindFade = &UIManager::HomeBehindFade},
      {.id = CHARACTER_SELECTION_SCREEN,
       .object = &UIManager::characterSelectionScreen,
       .banner = true,
       .enter = &UIManager::EnterCharacterSelection},
      {.id = INGAME_SCREEN,
       .object = &UIManager::ingameScreen,
       .banner = true,
       .enter = &UIManager::EnterInGame,
       .behindFade = &UIManager::NewRunBehindFade},
      {.id = PAUSE_SCREEN,
       .object = &UIManager::pauseScreen,
       .banner = true,
       .timeScale = 0.0f,
       .fadeWhenLeavingFor = ScreenBit(HOME_SCREEN)},
      {.id = END_SCREEN,
       .object = &UIManager::resultScreen,
       .banner = true,
       .promotion = true,
       .enter = &UIManager::EnterResult,
       .fadeWhenLeavingFor = EVERY_SCREEN},
      {.id = LANGUAGE_SCREEN, .object = &UIManager::languageScreen},
  };
  return rows;
}

const UIManager::ScreenRow* UIManager::RowOf(int id) {
  for (const ScreenRow& row : Screens())
    if (row.id == id) return &row;
  return nullptr;
}

// Null both for an id without a row and for a screen that has not been built yet.
GameObject* UIManager::ScreenObject(int id) const {
  const ScreenRow* row = RowOf(id);
  return row != nullptr ? (this->*row->object).Get() : nullptr;
}

// Returns 0 when no listed screen is active, which can happen while a fade covers the change.
int UIManager::ScreenOnShow() const {
  for (const ScreenRow& row : Screens())
    if (GameObject* o = (this->*row.object).Get(); o != nullptr && o->activeInHierarchy())
      return row.id;
  return 0;
}

void UIManager::PlaySelectedCharacterMusic() {
  if (audioMaster == nullptr) audioMaster = AudioManager::Instance();
  if (audioMaster == nullptr) return;
  if (audioMaster->audioSourceBGM) audioMaster->audioSourceBGM->Stop();
  GameManager* gm = GameManager::Instance();
  // Uses the same offset as ScrollSnapping::GoToPlay: the track number is the skin number plus
  // one.
  audioMaster->PlayBGM((gm != nullptr ? gm->GetSkin() : 0) + 1);
}

void UIManager::EnterHome() {
  if (homeScreenProperties) homeScreenProperties->Declare();
}

void UIManager::EnterCharacterSelection() {
  if (characterSelectionScreenProperties) characterSelectionScreenProperties->Declare();
}

void UIManager::EnterInGame() {
  if (ingameScreenProperties) ingameScreenProperties->Declare();
}

void UIManager::EnterResult() {
  if (!resultScreenProperties) return;
  GameManager* gm = GameManager::Instance();
  resultScreenProperties->TotalScoreGet(gm ? gm->GetScore() : 0);
  resultScreenProperties->TotalCoinsGet(gm ? gm->GetCoinFromGame() : 0);
}

// Takes down the banner and the promotion panel first, then brings back what the destination's row
// asks for. A destination without a row just closes the source and lets time run at normal speed.
void UIManager::ChangeUIState(int source, int destination) {
  Advertising* ads = GameManager::Instance() ? GameManager::Instance()->adsManager : nullptr;
  HideBanner(ads);
  SDKController* sdk = SDKController::Instance();
  if (sdk != nullptr) sdk->HideCPVideo();
  // The source is taken at the caller's word; if another screen is up, it stays active.
  if (GameObject* leaving = ScreenObject(source)) leaving->SetActive(false);

  Time& time = scene().time();
  const ScreenRow* to = RowOf(destination);
  if (to == nullptr) {
    time.timeScale = 1.0f;
    return;
  }
  const ScreenRow* from = RowOf(source);
  // Pause to home fades, while pause back to the game does not, since the pause row lists home
  // alone. The result screen lists every destination, but those without a behindFade still switch
  // directly.
  const bool fade = from != nullptr && (from->fadeWhenLeavingFor & ScreenBit(destination)) != 0 &&
                    to->behindFade != nullptr;
  if (fade) {
    // The screen, and the banner after it, come up as the fade clears.
    StartTask(Fade(destination));
  } else {
    if (GameObject* arriving = (this->*to->object).Get()) arriving->SetActive(true);
    if (to->banner) ShowBanner(ads);
  }
  if (to->promotion && sdk != nullptr) sdk->ShowCPVideo();
  // Runs at once even when a fade has just started, before the arriving screen is shown.
  if (to->enter != nullptr) (this->*to->enter)();
  time.timeScale = to->timeScale;
}

Task UIManager::NewRunBehindFade(GameManager* gm) {
  if (gm != nullptr) {
    // Reset has to finish before ResetGame starts the new run. The HUD is declared again below
    // because its first Declare came before this reset.
    co_await gm->Reset(true);
    gm->ResetGame();
  }
  // RestartFromPause leaves time at 0, so the game's speed is restored here.
  scene().time().timeScale = RowOf(INGAME_SCREEN)->timeScale;
  PlaySelectedCharacterMusic();
  if (ingameScreen) ingameScreen->SetActive(true);
  EnterInGame();
}

// EnterHome is not repeated here, as ChangeUIState has already called it.
Task UIManager::HomeBehindFade(GameManager* gm) {
  if (gm != nullptr) co_await gm->Reset(false);
  scene().time().timeScale = RowOf(HOME_SCREEN)->timeScale;
  if (homeScreen) homeScreen->SetActive(true);
}

// Takes at least 0.95 seconds: 0.45 to cover the screen, then 0.2 and 0.3 to clear it, plus
// however long the reset needs. The waits use real time, so they still pass while the time scale
// is 0.
Task UIManager::Fade(int dest) {
  GameManager* gm = GameManager::Instance();
  Advertising* ads = gm ? gm->adsManager : nullptr;
  if (fadeIn) fadeIn->SetActive(true);
  HideBanner(ads);
  if (SDKController* sdk = SDKController::Instance()) sdk->HideCPVideo();
  co_await RealSeconds{0.45};

  if (fadeIn) fadeIn->SetActive(false);
  if (fadeOut) fadeOut->SetActive(true);
  // The old world is replaced between the two animations, while the cover hides it.
  if (const ScreenRow* row = RowOf(dest); row != nullptr && row->behindFade != nullptr)
    co_await (this->*row->behindFade)(gm);
  co_await RealSeconds{0.2};

  if (fadeOut) fadeOut->SetActive(false);
  co_await RealSeconds{0.3};
  // The banner returns without a look at the row, so a screen that gains a behindFade gets one
  // here whatever its banner flag says.
  ShowBanner(ads);
}

// Bypasses ChangeUIState because the pause row does not fade for the in-game screen, and a restart
// needs the reset that the fade covers.
void UIManager::RestartFromPause() {
  HideBanner(GameManager::Instance() ? GameManager::Instance()->adsManager : nullptr);
  if (SDKController* sdk = SDKController::Instance()) sdk->HideCPVideo();
  if (pauseScreen) pauseScreen->SetActive(false);
  // Holds the game still until NewRunBehindFade sets the speed again.
  scene().time().timeScale = 0.0f;
  StartTask(Fade(INGAME_SCREEN));
  if (ingameScreenProperties) ingameScreenProperties->Declare();
}

void UIManager::LeavingConfirmationEnabler(bool act) {
  if (leaveConfirmationPanel) leaveConfirmationPanel->SetActive(act);
}

// Start-up and the language screen both come through here. The id is stored even if the language
// screen does not exist yet.
void UIManager::SetLanguage(int lang) {
  languageSelected = static_cast<Language>(lang);
  StoreSetInt(*this, languageSaved, lang);
  if (languageScreenProperties) languageScreenProperties->LanguageSelected(lang);
}

void UIManager::OnApplicationPause(bool paused) {
  // Nothing happens when paused is false, so coming back to the app does not resume the run from
  // here.
  if (paused && ingameScreenProperties) ingameScreenProperties->GoToPause();
}

}  // namespace upward
