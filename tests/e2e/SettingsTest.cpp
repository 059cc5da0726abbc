// The settings panel through the real game: music, sound effects and vibration are switched
// apart, stored across launches and obeyed (silent sources, no vibration asked for), beside the
// home screen's mute; the game vibrates on a death and on a new best where it can; and the pause
// screen restarts a run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "effects/AudioManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/haptics/Vibration.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "screens/uiAdsConsent.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiSettingsPanel.h"
#include "world/StageController.h"

namespace upward::test {
namespace {

// A launch on a phone (a vibrator) or a desktop (none).
std::function<void(GameConfig&)> Device(bool vibrator) {
  return [vibrator](GameConfig& c) { c.vibrator = vibrator; };
}

struct SettingsTest : ::testing::Test {
  bool Started(GameRun& run) { return run.game().isGameStarted && !run.game().isGameEnded; }

  // From the home screen: a run that scores `score` and dies in the deadly area right above the
  // start; ends on the result screen.
  void PlayAndDie(GameRun& run, int score) {
    run.Frames(1);
    ASSERT_TRUE(run.Press("PlayButton"));
    ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
    // (A score of 0 is left unscored: it would reach a best of 0.)
    if (score > 0) run.game().ScoreUp(score);
    const double end = run.app().clock().Now() + 8.0;
    while (!run.game().isGameEnded && run.app().clock().Now() < end) {
      run.Tap(0.5f, 0.4f);
      run.Frames(6);
    }
    ASSERT_TRUE(run.game().isGameEnded);
    ASSERT_TRUE(
        run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::END_SCREEN; }, 2.0));
    run.Frames(1);
  }

  // Back to the home screen from the result screen, through its fade.
  void BackHome(GameRun& run) {
    ASSERT_TRUE(run.Press("ResultScreen/HomeButton"));
    ASSERT_TRUE(run.RunUntil(
        [&] {
          return run.ui().ScreenOnShow() == UIManager::HOME_SCREEN &&
                 !run.Dump()["game"]["buttons"].empty();
        },
        3.0));
    run.Frames(20);
  }

  static Vibration& Vibrations(GameRun& run) { return *run.scene().GetSystem<Vibration>(); }
  static AudioSource& Music() { return *AudioManager::Instance()->audioSourceBGM; }
  static AudioSource& Effects() { return *AudioManager::Instance()->audioSourceSFX; }
  static std::string SwitchSprite(GameRun& run, const char* row) {
    GameObject* s =
        run.ui().homeScreen->Find(std::string("Settings/Panel/Card/") + row + "/Switch");
    return s != nullptr ? s->GetComponent<Image>()->sprite : std::string("(none)");
  }

  // A stage with a deadly area right above the start.
  std::vector<PrefSetting> DeadlyStage() const { return {{"Stage", "2", true, 2}}; }
  FixtureData data;
};

TEST_F(SettingsTest, SwitchesAreStoredAcrossLaunchesAndObeyed) {
  TempDir prefs;
  {
    GameRun run(prefs.str(), "en_GB", DeadlyStage(), data.str(), Device(true));
    ASSERT_TRUE(run.StartUp());
    run.Frames(1);
    // Everything on in a fresh store: the first death vibrates.
    EXPECT_FALSE(Music().mute);
    EXPECT_FALSE(Effects().mute);
    ASSERT_NO_FATAL_FAILURE(PlayAndDie(run, 0));
    EXPECT_EQ(Vibrations(run).requestCount(), 1);
    EXPECT_GT(Vibrations(run).lastRequest(), 0);
    ASSERT_NO_FATAL_FAILURE(BackHome(run));

    ASSERT_TRUE(run.Press("SettingsButton"));
    EXPECT_EQ(SwitchSprite(run, "MusicRow"), "Sprites/UI/switch_on");
    ASSERT_TRUE(run.Press("MusicRow/Switch"));
    EXPECT_EQ(run.app().store()->GetInt("Music", -1), 0);
    EXPECT_TRUE(Music().mute);
    EXPECT_FALSE(Effects().mute) << "effects are switched apart from music";
    ASSERT_TRUE(run.Press("EffectsRow/Switch"));
    ASSERT_TRUE(run.Press("VibrationRow/Switch"));
    EXPECT_EQ(run.app().store()->GetInt("SoundEffects", -1), 0);
    EXPECT_EQ(run.app().store()->GetInt("Vibration", -1), 0);
    EXPECT_EQ(SwitchSprite(run, "VibrationRow"), "Sprites/UI/switch_off");
    EXPECT_TRUE(Effects().mute);
    EXPECT_EQ(run.app().store()->GetInt("Mute", -1), -1) << "the mute key is not touched";
    ASSERT_TRUE(run.Press("Settings/Panel/Card/CloseButton"));
    EXPECT_FALSE(run.ui().GetUIHomeScreen()->settingsPanel->IsOpen());

    // A run plays its music and sounds silently, and its death asks for no vibration.
    ASSERT_NO_FATAL_FAILURE(PlayAndDie(run, 0));
    EXPECT_TRUE(Music().isPlaying() && Music().mute);
    EXPECT_TRUE(Effects().mute);
    EXPECT_EQ(Vibrations(run).requestCount(), 1);
  }
  {
    GameRun again(prefs.str(), "en_GB", DeadlyStage(), data.str(), Device(true));
    ASSERT_TRUE(again.StartUp());
    again.Frames(1);
    EXPECT_TRUE(Music().isPlaying() && Music().mute);
    EXPECT_TRUE(Effects().mute);
    EXPECT_FALSE(again.ui().GetUIHomeScreen()->isSoundMuted);
    ASSERT_TRUE(again.Press("SettingsButton"));
    for (const char* row : {"MusicRow", "EffectsRow", "VibrationRow"})
      EXPECT_EQ(SwitchSprite(again, row), "Sprites/UI/switch_off") << row;
    ASSERT_TRUE(again.Press("Settings/Panel/Card/CloseButton"));
    // A new best with vibration off: neither the death nor the best vibrates.
    ASSERT_NO_FATAL_FAILURE(PlayAndDie(again, 1));
    EXPECT_EQ(Vibrations(again).requestCount(), 0);
    ASSERT_NO_FATAL_FAILURE(BackHome(again));

    // Music back on under the home screen's mute: the mute still silences both.
    again.ui().GetUIHomeScreen()->ToggleMuteSound();
    ASSERT_TRUE(again.Press("SettingsButton"));
    ASSERT_TRUE(again.Press("MusicRow/Switch"));
    ASSERT_TRUE(again.Press("VibrationRow/Switch"));
    EXPECT_TRUE(Music().mute);
    again.ui().GetUIHomeScreen()->ToggleMuteSound();
    EXPECT_FALSE(Music().mute);
    EXPECT_TRUE(Effects().mute) << "effects stay off";
    ASSERT_TRUE(again.Press("Settings/Panel/Card/CloseButton"));

    // Vibration on again: a death vibrates, and a new best vibrates once more.
    ASSERT_NO_FATAL_FAILURE(PlayAndDie(again, 2));
    ASSERT_EQ(Vibrations(again).requestCount(), 2);
    EXPECT_GT(Vibrations(again).lastRequest(), 0);
  }
}

TEST_F(SettingsTest, WithoutAVibratorNothingIsAskedAndTheSwitchCannotBePressed) {
  GameRun run("", "en_GB", DeadlyStage(), data.str(), Device(false));
  ASSERT_TRUE(run.StartUp());
  ASSERT_NO_FATAL_FAILURE(PlayAndDie(run, 1));
  EXPECT_EQ(Vibrations(run).requestCount(), 0);
  ASSERT_NO_FATAL_FAILURE(BackHome(run));
  ASSERT_TRUE(run.Press("SettingsButton"));
  EXPECT_FALSE(run.Press("VibrationRow/Switch"));
  EXPECT_TRUE(run.Press("MusicRow/Switch"));
}

TEST_F(SettingsTest, BackClosesThePanelAndItsButtonsOpenThePrivacyQuestionAndTheLanguages) {
  GameRun run("", "en_GB", {}, data.str());
  ASSERT_TRUE(run.StartUp());
  run.Frames(1);
  uiHomeScreen& home = *run.ui().GetUIHomeScreen();
  ASSERT_TRUE(run.Press("SettingsButton"));
  // Modal: nothing of the home screen can be pressed under it.
  EXPECT_FALSE(run.Press("PlayButton"));
  run.Back();
  run.Frames(2);
  EXPECT_FALSE(home.settingsPanel->IsOpen());
  EXPECT_FALSE(run.ui().leaveConfirmationPanel->activeSelf()) << "Back only closed the panel";

  // The privacy question over the panel; answered, the panel is still there under it.
  ASSERT_TRUE(run.Press("SettingsButton"));
  ASSERT_TRUE(run.Press("PrivacyButton"));
  EXPECT_TRUE(home.adsConsent->IsOpen());
  EXPECT_FALSE(run.Press("MusicRow/Switch")) << "the question lies over the panel";
  ASSERT_TRUE(run.Press("NonPersonalisedButton"));
  EXPECT_EQ(run.app().store()->GetInt("AdsConsent", -1), 0);
  EXPECT_TRUE(home.settingsPanel->IsOpen());
  EXPECT_TRUE(run.Press("MusicRow/Switch"));

  ASSERT_TRUE(run.Press("Settings/Panel/Card/LanguageButton"));
  EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::LANGUAGE_SCREEN);
  EXPECT_FALSE(home.settingsPanel->IsOpen());
}

TEST_F(SettingsTest, RestartOnThePauseScreenStartsTheRunAgainThroughTheFade) {
  GameRun run("", "en_GB", {}, data.str());
  ASSERT_TRUE(run.StartUp());
  run.Frames(1);
  ASSERT_TRUE(run.Press("PlayButton"));
  ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
  run.game().ScoreUp(3);
  const int coins = run.app().store()->GetInt("Coin", 0);
  ASSERT_TRUE(run.Press("PauseButton"));
  ASSERT_EQ(run.ui().ScreenOnShow(), UIManager::PAUSE_SCREEN);
  ASSERT_TRUE(run.Press("RestartButton"));
  // Under the fade the world stands still, and nothing can be pressed.
  EXPECT_EQ(run.scene().time().timeScale, 0.0f);
  EXPECT_FALSE(run.ui().isGamePaused);
  EXPECT_EQ(run.ui().ScreenOnShow(), 0);
  ASSERT_TRUE(
      run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::INGAME_SCREEN; }, 2.0));
  EXPECT_EQ(run.scene().time().timeScale, 1.0f);
  EXPECT_EQ(run.game().GetScore(), 0);
  EXPECT_FALSE(run.game().isGameStarted);
  EXPECT_EQ(run.app().store()->GetInt("Coin", 0), coins) << "a run given up earns nothing";
  // The new run starts as any run does, on the diamond.
  ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
  EXPECT_TRUE(run.game().GetStageSystem()->stage[0]->activeSelf());
}

}  // namespace
}  // namespace upward::test
