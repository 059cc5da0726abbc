#pragma once
// The screen manager: owns every screen, moves between them (with timed fades where a run is
// reset), holds the in-game pause flag, applies a language choice and turns the app being sent
// to the background into a game pause. Its first activation starts the whole start-up.
#include <functional>
#include <span>
#include <string>

#include "platform/Ref.h"
#include "platform/SingletonComponent.h"
#include "platform/Task.h"
#include "screens/PlayScreensLink.h"
#include "text/Language.h"

namespace upward {

class AudioManager;
class GameManager;
class UILanguageSelection;
class uiCharacterSelection;
class uiHomeScreen;
class uiIngame;
class uiLoadingScreen;
class uiResultScreen;

class UIManager : public SingletonComponent<UIManager> {
 public:
  enum UI : int {
    HOME_SCREEN = 1,
    CHARACTER_SELECTION_SCREEN = 2,
    INGAME_SCREEN = 3,
    PAUSE_SCREEN = 4,
    END_SCREEN = 5,
  };
  static constexpr int LANGUAGE_SCREEN = 6;  // the language screen's bare id
  static constexpr const char* UI_PATH = "Prefabs/UI/";
  static constexpr const char* languageSaved = "SAVEDLANG";
  static constexpr const char* isAlreadySelectedlanguageSaved = "ALREADYSAVEDLANG";

  int isAlreadySelectedLanguage = 0;
  Language languageSelected = Language::ENGLISH;
  GameManager* gameMaster = nullptr;
  AudioManager* audioMaster = nullptr;
  Ref<GameObject> canvas;
  Ref<GameObject> loadingScreen;
  Ref<GameObject> homeScreen;
  Ref<GameObject> characterSelectionScreen;
  Ref<GameObject> ingameScreen;
  Ref<GameObject> leaveConfirmationPanel;
  Ref<GameObject> pauseScreen;
  Ref<GameObject> resultScreen;
  Ref<GameObject> fadeIn;
  Ref<GameObject> fadeOut;
  Ref<GameObject> languageScreen;
  Ref<uiLoadingScreen> loadingScreenProperties;
  Ref<uiHomeScreen> homeScreenProperties;
  Ref<uiCharacterSelection> characterSelectionScreenProperties;
  Ref<uiIngame> ingameScreenProperties;
  Ref<uiResultScreen> resultScreenProperties;
  Ref<UILanguageSelection> languageScreenProperties;
  bool isGamePaused = false;

  // When false, the first activation does not start the start-up sequence (a test scene that
  // builds its screens itself).
  bool runStartUp = true;

  // The screens answer the play (hazards, the camera, the game controller) while this exists.
  void Awake() override;
  void OnDestroy() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;

  // Start-up.
  Task LoadAll();
  Task LoadObject(std::string path, std::function<void(GameObject*)> act);

  // Screens.
  void ChangeUIState(int source, int destination);
  // Through the fade to a screen its row lets be faded to (home, or a new run in game).
  Task Fade(int dest);
  // From the pause screen, a new run in place of the one under way: through the fade, as a
  // retry after a death, with the world standing still until the new run's screen shows.
  void RestartFromPause();
  uiIngame* GetUIInGame() const { return ingameScreenProperties.Get(); }
  uiHomeScreen* GetUIHomeScreen() const { return homeScreenProperties.Get(); }
  uiResultScreen* GetUIResultScreen() const { return resultScreenProperties.Get(); }
  uiCharacterSelection* GetUICharacterSelection() const {
    return characterSelectionScreenProperties.Get();
  }
  void LeavingConfirmationEnabler(bool act);
  void SetGamePause(bool act) { isGamePaused = act; }
  bool IsGamePaused() const { return isGamePaused; }
  void SetLanguage(int lang);

  // The screen object of an id 1 to 6, or null.
  GameObject* ScreenObject(int id) const;
  // The id of the screen on show (1 to 6), 0 while none is (during a fade or the start).
  int ScreenOnShow() const;

  // Whether the start-up sequence has ended (the loading screen is gone).
  bool startUpDone = false;
  // The error that stopped the start-up (a screen template that could not be built), or "".
  std::string startUpError;

 private:
  // What each screen is: one row per screen, read wherever the manager moves between them.
  struct ScreenRow;
  static std::span<const ScreenRow> Screens();
  static const ScreenRow* RowOf(int id);
  void PlaySelectedCharacterMusic();
  // What a screen does as it comes up (its labels and counts settled).
  void EnterHome();
  void EnterCharacterSelection();
  void EnterInGame();
  void EnterResult();
  // What the fade covers on the way to a screen, up to the screen showing.
  Task NewRunBehindFade(GameManager* gm);
  Task HomeBehindFade(GameManager* gm);

  PlayScreensLink playScreens_{*this};
};

}  // namespace upward
