#include "app/GameApp.h"

namespace upward {

GameConfig ConfigFromOptions(const Options& options, std::string dataDir) {
  GameConfig config;
  config.dataDir = std::move(dataDir);
  config.prefDir = options.prefDir;
  config.headless = options.headless;
  config.locale = options.locale;
  config.seed = options.seed;
  config.prefs = options.prefs;
  config.promoHost = options.promoHost;
  config.promoCa = options.promoCa;
  config.social = options.social;
  // Headless, frames are drawn only for the pictures asked for.
  config.draw = !options.headless || !options.screenshots.empty();
  if (options.windowWidth > 0) {
    config.screenWidth = options.windowWidth;
    config.screenHeight = options.windowHeight;
  }
  config.fullscreen = options.fullscreen;
  config.vibrator = options.vibrator;
  if (options.safeArea) {
    // Pixels of the window as it opens; the insets then scale with it.
    const auto& [top, bottom, left, right] = *options.safeArea;
    config.safeArea =
        SafeArea::FromPixels(top, bottom, left, right, config.screenWidth, config.screenHeight);
  }
  config.frameStats = !options.frameStatsFile.empty();
  config.ads.fill = options.adsFill;
  config.ads.latency = options.adsLatency;
  ParseAdFailMode(options.adsFail, config.ads.fail);
  return config;
}

}  // namespace upward
