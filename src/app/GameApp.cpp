#include "app/GameApp.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>

#include "app/DumpText.h"
#include "app/GameComponents.h"
#include "core/Currency.h"
#include "core/GameConstants.h"
#include "core/ScoreSystem.h"
#include "platform/AppInfo.h"
#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PlatformComponents.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Template.h"
#include "platform/UserFolders.h"
#include "platform/analytics/Analytics.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/haptics/HeadlessVibration.h"
#include "platform/haptics/SdlVibration.h"
#include "platform/input/ScriptedInput.h"
#include "platform/input/SdlInput.h"
#include "platform/net/FetchService.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/SvgRasterizer.h"
#include "platform/sdk/Attribution.h"
#include "platform/sdk/Social.h"
#include "platform/store/SqliteStore.h"
#include "platform/video/VideoCache.h"
#include "platform/video/VideoPlayer.h"
#include "world/GameManager.h"
#ifdef __EMSCRIPTEN__
#include "platform/store/WebStorageStore.h"
#endif
#include "platform/render/FontLibrary.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "platform/video/VideoCache.h"
#include "platform/video/VideoPlayer.h"
#include "screens/ScrollSnapping.h"
#include "screens/UIManager.h"
#include "screens/uiCharacterSelection.h"
#include "screens/uiIngame.h"
#include "services/AdsManager.h"
#include "services/CPVideo.h"
#include "services/PromoSettings.h"
#include "services/SDKController.h"
#include "text/DatabaseManager.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward {

namespace {
constexpr const char* AD_VIEWS_TEMPLATE = "Prefabs/UI/AdViews";

// The app's own silence while it is in the background or has lost focus: on top of the player's
// stored "Mute", which it never touches.
class SilenceOnPause final : public Component {
 public:
  explicit SilenceOnPause(AudioSystem& audio) : audio_(&audio) {}
  void OnApplicationPause(bool paused) override { audio_->SetAppSilenced(paused); }

 private:
  AudioSystem* audio_;
};

// A file or folder name in one of the per-user folders.
std::string InFolder(const std::string& folder, const char* name) {
  return (std::filesystem::path(folder) / name).string();
}

// The window's icon: the game's emblem, drawn from its SVG.
void SetWindowIcon(SDL_Window* window, const DataFolder& data) {
  auto svg = data.Read("Sprites/UI/emblem.svg");
  if (!svg) return;
  if (SDL_Surface* icon = RasterizeSvg(*svg, 128, 128)) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
}

// Without a window system SDL goes on to drivers that show nothing ("offscreen", "dummy"), and
// the game would play unseen and end as if all were well. Those count only when asked for by
// name (SDL_VIDEODRIVER), as the window tests do. Why there is no display, or "".
std::string NoDisplayReason() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return "no video driver";
  const std::string name(driver);
  if (name != "offscreen" && name != "dummy") return {};
  if (const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER); asked != nullptr && *asked != '\0')
    return {};
  return "no window system answered: neither DISPLAY nor WAYLAND_DISPLAY names one that opens";
}

// Makes every stored value durable when the app goes to the background, where a phone may end
// the process without warning.
class SaveStoreOnPause final : public Component {
 public:
  explicit SaveStoreOnPause(PreferenceStore& store) : store_(&store) {}
  void OnApplicationPause(bool paused) override {
    if (paused) store_->Save();
  }

 private:
  PreferenceStore* store_;
};
}  // namespace

GameApp::GameApp(GameConfig config) : config_(std::move(config)) {}

GameApp::~GameApp() {
  // The scene goes first: its components still talk to the systems and services below.
  engine_.reset();
  scene_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (sdlGamepads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GameApp::Build(std::string* error) {
  std::string why;
  const UserFolders folders = OpenStore();
  ProvideServices(folders);
  if (AddSystems(folders, &why) && BuildScene(&why)) return true;
  if (error != nullptr) *error = std::move(why);
  return false;
}

UserFolders GameApp::OpenStore() {
  registry_ = std::make_unique<ComponentRegistry>();
  RegisterPlatformComponents(*registry_);
  RegisterGameComponents(*registry_);
  data_ = std::make_unique<DataFolder>(config_.dataDir);
  templates_ = std::make_unique<TemplateLibrary>(*data_, *registry_);

  // The store, the video cache and the event files each in their own per-user place; a run given
  // a folder keeps all three in it.
  UserFolders folders =
      config_.prefDir.empty() ? OpenUserFolders(APP_FOLDER) : SingleUserFolder(config_.prefDir);
#ifdef __EMSCRIPTEN__
  store_ = WebStorageStore::Open();
#else
  store_ = folders.data.empty() ? SqliteStore::OpenDefault("", APP_FOLDER)
                                : SqliteStore::Open(folders.data);
#endif
  if (config_.wrapStore) store_ = config_.wrapStore(std::move(store_));
  for (const PrefSetting& p : config_.prefs) {
    if (p.isInt) {
      store_->SetInt(p.key, p.intValue);
    } else {
      store_->SetString(p.key, p.value);
    }
  }
  return folders;
}

void GameApp::ProvideServices(const UserFolders& folders) {
  analytics_ = std::make_unique<LocalAnalytics>(InFolder(folders.state, "analytics.jsonl"));
  attribution_ =
      std::make_unique<LocalAttribution>(EventFile(InFolder(folders.state, "attribution.jsonl")));
  videoCache_ = std::make_unique<VideoCache>(InFolder(folders.cache, VIDEO_CACHE_FOLDER));
  promo_ = std::make_unique<PromoSettings>();
  promo_->host = config_.promoHost;
  // A build given no promotion host (a page nobody configured) asks no server for the list.
  promo_->fetch = config_.promotion && (!config_.promoHost.empty() || *DefaultPromoHost() != '\0');
  seed_ = config_.seed.value_or(
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  random_ = std::make_unique<Random>(seed_);

  if (config_.headless || config_.simulatedClock) {
    clock_ = std::make_unique<SimulatedClock>(FRAME_RATE);
  } else {
#ifdef __EMSCRIPTEN__
    clock_ = std::make_unique<HostPacedClock>();
#else
    clock_ = std::make_unique<RealClock>();
#endif
  }
  scene_ = std::make_unique<Scene>(*registry_);
  Scene& scene = *scene_;
  scene.SetTemplates(templates_.get());
  scene.ProvideService<PreferenceStore>(store_.get());
  scene.ProvideService<Analytics>(analytics_.get());
  scene.ProvideService<Attribution>(attribution_.get());
  scene.ProvideService<VideoCache>(videoCache_.get());
  scene.ProvideService<PromoSettings>(promo_.get());
  scene.ProvideService<Random>(random_.get());
  scene.ProvideService<SafeArea>(&config_.safeArea);
}

bool GameApp::AddSystems(const UserFolders& folders, std::string* why) {
  Scene& scene = *scene_;
  std::unique_ptr<RenderSystem> render;
  if (!AddInput(render, why)) return false;
  // The order here is the order of each phase within a frame.
  scene.AddSystem(std::make_unique<UISystem>());
  // After the interface, so a full-screen advertisement sees the frame's click on its close
  // button before it takes the frame's input away from the game.
  if (config_.advertising) AddAdNetwork();
  scene.AddSystem(std::make_unique<PhysicsWorld>());
  FetchOptions fetchOptions;
  if (!config_.promoCa.empty()) {
    // The certificate authority given for the promotion server is trusted for that host alone.
    fetchOptions.caHost = config_.promoHost.empty() ? DefaultPromoHost() : config_.promoHost;
    fetchOptions.caFile = config_.promoCa;
  }
  scene.AddSystem(std::make_unique<FetchService>(*data_, fetchOptions));
  SocialOutcome socialOutcome = SocialOutcome::Ok;
  if (!ParseSocialOutcome(config_.social, socialOutcome))
    Log("social: outcome \"", config_.social, "\" is not ok, fail or already; using ok");
  scene.AddSystem<Social>(std::make_unique<LocalSocial>(
      EventFile(InFolder(folders.state, "social.jsonl")), socialOutcome));
  scene.AddSystem(std::make_unique<AnimationSystem>());
  // Headless runs step videos with the game's frames, so a run does not depend on the wall clock.
  scene.AddSystem(std::make_unique<VideoSystem>(config_.headless));
  scene.AddSystem(
      std::make_unique<AudioSystem>(*data_, config_.openAudioDevice || !config_.headless));
  if (config_.headless) {
    scene.AddSystem<Vibration>(std::make_unique<HeadlessVibration>(config_.vibrator));
  } else {
    scene.AddSystem<Vibration>(std::make_unique<SdlVibration>());
  }
  if (render) {
    // Large sprites are rasterised off the main thread so that no frame waits for one. Headless,
    // frames are pictures taken on the simulated clock: each shows every sprite, as the same run
    // always does.
    render->sprites().SetBackgroundRasterising(!config_.headless);
    scene.AddSystem(std::move(render));
  }
  return true;
}

bool GameApp::AddInput(std::unique_ptr<RenderSystem>& render, std::string* why) {
  std::string reason;
  if (config_.headless) {
    ScriptedInput::Options options;
    options.screenWidth = config_.screenWidth;
    options.screenHeight = config_.screenHeight;
    options.locale = config_.locale;
    options.clock = clock_.get();
    scene_->AddSystem<Input>(std::make_unique<ScriptedInput>(config_.script, options));
    if (!config_.draw) return true;
    render =
        RenderSystem::CreateHeadless(*data_, config_.screenWidth, config_.screenHeight, &reason);
    if (!render) *why = "cannot draw headless: " + reason;
    return render != nullptr;
  }
  if (!OpenWindow(why)) return false;
  auto input = std::make_unique<SdlInput>(window_, config_.locale);
  if (!config_.script.empty()) input->SetScript(config_.script, *clock_);
  scene_->AddSystem<Input>(std::move(input));
  render = RenderSystem::CreateForWindow(window_, *data_, &reason);
  if (!render) {
    *why = "cannot draw in the window: " + reason;
    return false;
  }
  // Opening the sound device waits on the sound system (a server's answer, a driver falling
  // through to the next): it opens on a thread of its own through the first frames, and the
  // audio system takes it when the first clip loads. Begun only now that the environment and the
  // hints its drivers read there are set, the renderer's among them.
  AudioSystem::StartOpeningDevice();
  return true;
}

bool GameApp::OpenWindow(std::string* why) {
  // The desktop matches a window to its launcher entry by its class (X11) or app id (Wayland).
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", APP_ID, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", APP_ID, 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *why = std::string("cannot open a display (") + SDL_GetError() +
           "); run with --headless to play without one";
    return false;
  }
  sdlVideo_ = true;
  if (const std::string none = NoDisplayReason(); !none.empty()) {
    *why = "cannot open a display (" + none + "); run with --headless to play without one";
    return false;
  }
  // Gamepads are optional: without the subsystem the game is played with keys and pointer.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    sdlGamepads_ = true;
  } else {
    Log("GameApp: no gamepad support (", SDL_GetError(), ")");
  }
#ifdef __EMSCRIPTEN__
  // The renderer draws in layers, never by depth: a page without a depth buffer spares the
  // browser clearing one of the canvas's size every frame.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
#endif
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Upward", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             config_.screenWidth, config_.screenHeight, flags);
  if (window_ == nullptr) {
    *why = std::string("cannot open a window (") + SDL_GetError() +
           "); run with --headless to play without one";
    return false;
  }
  SetWindowIcon(window_, *data_);
  return true;
}

void GameApp::AddAdNetwork() {
  LocalAdSettings ads = config_.ads;
  ads.seed = seed_ ^ 0xAD5EEDu;
#ifdef __EMSCRIPTEN__
  // A page without threads takes the network's answers at frame time, on the page's clock.
  ads.workerThread = false;
#else
  // A window on the real clock hears from a worker thread, as from an outside SDK. On the
  // simulated clock the answers come at frame time, their latency counted in its seconds: from
  // a thread they would come after seconds of the wall clock, and whether a frame shows the
  // banner or the free-coins offer would depend on how fast the machine ran the frames before.
  const bool simulatedClock = config_.headless || config_.simulatedClock;
  ads.workerThread = ads.workerThread || !simulatedClock;
#endif
  scene_->AddSystem<AdNetwork>(std::make_unique<LocalAdNetwork>(ads, scene_->time()));
}

bool GameApp::BuildScene(std::string* why) {
  Scene& scene = *scene_;
  engine_ = std::make_unique<Engine>(scene, *clock_);
  engine_->EnableFrameStats(config_.frameStats);
  scene.CreateObject("(Store)").AddComponent<SaveStoreOnPause>(*store_);
  scene.CreateObject("(Silence)").AddComponent<SilenceOnPause>(*scene.GetSystem<AudioSystem>());
  if (templates_->Instantiate(config_.sceneTemplate, scene, nullptr, why) == nullptr) return false;
  if (auto* adNetwork = dynamic_cast<LocalAdNetwork*>(scene.GetSystem<AdNetwork>())) {
    // The house advertisements draw above every screen.
    std::string viewsError;
    GameObject* views = templates_->Instantiate(AD_VIEWS_TEMPLATE, scene, nullptr, &viewsError);
    if (views == nullptr) Log("advertising: no views, nothing will show: ", viewsError);
    adNetwork->SetViews(views);
  }
  // Labels relabel from tasks on the game controller, which outlives every hidden screen.
  if (DatabaseManager* db = DatabaseManager::Instance())
    if (GameManager* gm = GameManager::Instance()) db->SetLabelTaskOwner(gm);
  return true;
}

void GameApp::Frame() {
  engine_->RunFrame();
  if (Input* input = scene_->GetSystem<Input>(); input != nullptr && input->quitRequested())
    engine_->RequestQuit();
}

bool GameApp::quitRequested() const { return engine_->quitRequested(); }

std::string GameApp::startUpError() const {
  UIManager* ui = UIManager::Instance();
  return ui != nullptr ? ui->startUpError : std::string();
}

void GameApp::RunFor(double seconds) {
  const double end = clock_->Now() + seconds;
  while (!engine_->quitRequested() && clock_->Now() + 1e-9 < end) Frame();
}

bool GameApp::Screenshot(const std::string& path) const {
  RenderSystem* render = scene_->GetSystem<RenderSystem>();
  return render != nullptr && render->Screenshot(path);
}

namespace {

// A screen rectangle (pixels from the bottom-left) as the dump's screen fractions.
nlohmann::json Fractions(const UIRect& r, int w, int h) {
  return {r.xMin() / static_cast<float>(w), r.yMin() / static_cast<float>(h),
          r.xMax() / static_cast<float>(w), r.yMax() / static_cast<float>(h)};
}

// Where the dump's buttons are tested against what lies over them.
struct PointerView {
  const UISystem* ui = nullptr;
  int width = 0;
  int height = 0;
};

// True when a tap on the middle of the button would press it: nothing that takes the pointer,
// such as a modal panel, lies over it there.
bool Pressable(const Button& b, const UIRect& r, int screenW, int screenH,
               const PointerView& pointer) {
  if (pointer.ui == nullptr || pointer.width <= 0 || pointer.height <= 0) return true;
  const Vec2 centre = r.center();
  const Vec2 at{centre.x / static_cast<float>(screenW) * static_cast<float>(pointer.width),
                centre.y / static_cast<float>(screenH) * static_cast<float>(pointer.height)};
  return UISystem::ClickHandler(pointer.ui->Raycast(at)) == &b;
}

void CollectLabelsAndButtons(GameObject& o, int screenW, int screenH, const PointerView& pointer,
                             nlohmann::json& labels, nlohmann::json& buttons) {
  if (!o.activeInHierarchy()) return;
  if (Text* t = o.GetComponent<Text>(); t != nullptr && t->isActiveAndEnabled())
    labels[o.Path()] = Utf8OrEscaped(t->text());
  if (Button* b = o.GetComponent<Button>(); b != nullptr && b->IsInteractable()) {
    if (RectTransform* rt = o.GetComponent<RectTransform>();
        rt != nullptr && screenW > 0 && screenH > 0 &&
        Pressable(*b, rt->laidOutScreenRect, screenW, screenH, pointer)) {
      const UIRect r = rt->laidOutScreenRect;
      buttons[o.Path()] = {
          r.xMin() / static_cast<float>(screenW), r.yMin() / static_cast<float>(screenH),
          r.xMax() / static_cast<float>(screenW), r.yMax() / static_cast<float>(screenH)};
    }
  }
  for (Transform* child : o.transform().children())
    CollectLabelsAndButtons(child->gameObject(), screenW, screenH, pointer, labels, buttons);
}

// Where a label's text is drawn on the screen (pixels from the bottom-left): its laid-out lines
// placed in the label's rectangle by its alignment, as the renderer places them, and cut to its
// clip and to the screen. Empty when nothing of it shows.
UIRect DrawnTextRect(const Text& t, const UIElement& e, const UIRect& screen, FontLibrary& fonts) {
  if (t.text().empty() || e.canvas == nullptr) return {};
  const UIRect box = e.canvas->CanvasToScreen(e.rect);
  const TextSettings settings =
      t.Settings(e.canvas->scaleFactor() * e.textScale, std::max(1, static_cast<int>(std::lround(box.width))));
  const TextLayoutResult layout = LayoutText(settings, fonts);
  if (layout.width <= 0 || layout.height <= 0) return {};
  const int col = static_cast<int>(t.alignment) % 3;
  const int row = static_cast<int>(t.alignment) / 3;
  const float w = static_cast<float>(layout.width);
  const float h = static_cast<float>(layout.height);
  const float x = box.x + (box.width - w) * 0.5f * static_cast<float>(col);
  const float top = box.yMax() - (box.height - h) * 0.5f * static_cast<float>(row);
  UIRect shown = UIRect{x, top - h, w, h}.Intersect(screen);
  if (e.clipped) shown = shown.Intersect(e.canvas->CanvasToScreen(e.clip));
  return shown;
}

// True for a picture that lies over the whole screen and hides most of what is under it (a
// screen's background, the dim under a panel).
bool CoversScreen(const UIElement& e, const UIRect& screen) {
  const Image* image = e.object->GetComponent<Image>();
  if (image == nullptr || !image->isActiveAndEnabled() || image->color.a < 0.5f ||
      e.canvas == nullptr)
    return false;
  const UIRect r = e.canvas->CanvasToScreen(e.rect);
  constexpr float SLACK = 1.0f;
  return r.xMin() <= screen.xMin() + SLACK && r.yMin() <= screen.yMin() + SLACK &&
         r.xMax() >= screen.xMax() - SLACK && r.yMax() >= screen.yMax() - SLACK;
}

// Every label with text on it, in draw order: its path, its text, the rectangle its text is
// drawn in (screen fractions, y from the bottom), and whether a picture drawn later covers the
// whole screen over it.
nlohmann::json DrawnTexts(const std::vector<UIElement>& elements, int w, int h,
                          FontLibrary& fonts) {
  const UIRect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
  std::vector<nlohmann::json> found;
  bool covered = false;
  for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
    if (const Text* t = e->object->GetComponent<Text>(); t != nullptr && t->isActiveAndEnabled()) {
      const UIRect r = DrawnTextRect(*t, *e, screen, fonts);
      if (r.width > 0 && r.height > 0)
        found.push_back({{"path", e->object->Path()},
                         {"text", Utf8OrEscaped(t->text())},
                         {"rect", Fractions(r, w, h)},
                         {"covered", covered}});
    }
    covered = covered || CoversScreen(*e, screen);
  }
  nlohmann::json inOrder = nlohmann::json::array();
  for (auto t = found.rbegin(); t != found.rend(); ++t) inOrder.push_back(std::move(*t));
  return inOrder;
}

}  // namespace

namespace {

// The HUD band while the in-game screen is up: the screen's width, from the lowest of its top
// pills and buttons (a label's pill is the image it sits on) to the top of the screen.
std::optional<nlohmann::json> HudBand(int w, int h) {
  UIManager* ui = UIManager::Instance();
  uiIngame* hud = ui != nullptr ? ui->GetUIInGame() : nullptr;
  if (hud == nullptr || !hud->gameObject().activeInHierarchy() || w <= 0 || h <= 0)
    return std::nullopt;
  float bottom = static_cast<float>(h);
  // The band over the play column: on a landscape screen the HUD beside it covers scenery alone.
  UIRect column{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
  const RectTransform* screen = hud->gameObject().GetComponent<RectTransform>();
  if (const Canvas* canvas = screen != nullptr ? screen->canvas() : nullptr)
    column = canvas->CanvasToScreen(canvas->columnRect());
  auto take = [&](GameObject* o) {
    if (o == nullptr || !o->activeInHierarchy()) return;
    for (GameObject* part : {o, o->parentObject()}) {
      if (part == nullptr) continue;
      if (part != o && part->GetComponent<Image>() == nullptr) continue;
      const RectTransform* rt = part->GetComponent<RectTransform>();
      if (rt == nullptr || rt->laidOutScreenRect.height <= 0) continue;
      const UIRect& r = rt->laidOutScreenRect;
      if (r.xMax() <= column.xMin() || r.xMin() >= column.xMax()) continue;
      bottom = std::min(bottom, r.yMin());
    }
  };
  for (Text* t : {hud->bestScore.Get(), hud->score.Get(), hud->coin.Get(), hud->stageText.Get()})
    take(t != nullptr ? &t->gameObject() : nullptr);
  take(hud->pauseButton ? &hud->pauseButton->gameObject() : nullptr);
  return Fractions({column.x, bottom, column.width, static_cast<float>(h) - bottom}, w, h);
}

// The current stage's finish line on the screen, through the first camera.
std::optional<nlohmann::json> FinishLine(const Scene& scene, int w, int h) {
  GameManager* gm = GameManager::Instance();
  StageController* stages = gm != nullptr ? gm->GetStageSystem() : nullptr;
  if (stages == nullptr || w <= 0 || h <= 0) return std::nullopt;
  const int index = stages->GetCurrentStage();
  if (index < 0 || index >= static_cast<int>(stages->stage.size())) return std::nullopt;
  GameObject* stage = stages->stage[static_cast<size_t>(index)].Get();
  GameObject* finish = stage != nullptr ? stage->Find("Finish") : nullptr;
  const SpriteRenderer* sprite =
      finish != nullptr ? finish->GetComponent<SpriteRenderer>() : nullptr;
  const Camera* camera = nullptr;
  for (Camera* c : const_cast<Scene&>(scene).FindComponents<Camera>())
    if (c->isActiveAndEnabled()) {
      camera = c;
      break;
    }
  if (sprite == nullptr || camera == nullptr) return std::nullopt;
  const SafeArea* insets = scene.Service<SafeArea>();
  const CameraView view = camera->ViewFor(ShapeScreen(w, h, insets ? *insets : SafeArea{}));
  const Vec2 scale = finish->transform().lossyScale();
  const Vec2 size{sprite->size.x * std::abs(scale.x), sprite->size.y * std::abs(scale.y)};
  const Vec2 at = finish->transform().position();
  const Vec2 min{at.x - size.x * sprite->pivot.x, at.y - size.y * sprite->pivot.y};
  const Vec2 topLeft = view.WorldToScreen({min.x, min.y + size.y});
  const Vec2 bottomRight = view.WorldToScreen({min.x + size.x, min.y});
  const float fh = static_cast<float>(h);
  return Fractions(
      {topLeft.x, fh - bottomRight.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y}, w, h);
}

}  // namespace

nlohmann::json GameApp::DumpAds() const {
  GameManager* gm = GameManager::Instance();
  const AdsManager* ads = gm != nullptr ? AdsManagerOf(gm->adsManager) : nullptr;
  auto* network = dynamic_cast<LocalAdNetwork*>(scene_->GetSystem<AdNetwork>());
  nlohmann::json j;
  j["initialised"] = network != nullptr && network->IsInitialized();
  const std::optional<int> consent = ads != nullptr ? ads->GetConsent() : std::nullopt;
  j["consent"] = consent ? nlohmann::json(*consent) : nlohmann::json(nullptr);
  const bool bannerLoaded = ads != nullptr && ads->bannerView && ads->bannerView->IsLoaded();
  j["banner"] = {{"loaded", bannerLoaded},
                 {"shown", network != nullptr && network->bannerOnScreen()}};
  j["interstitial"] = {{"loaded", ads != nullptr && ads->IsLoadedInterstitial()},
                       {"shows", network != nullptr ? network->interstitialShows() : 0},
                       {"intCount", ads != nullptr ? ads->intCount : 0}};
  j["rewarded"] = {{"loaded", ads != nullptr && ads->IsRewardedVideoReady()},
                   {"shows", network != nullptr ? network->rewardedShows() : 0},
                   {"earned", ads != nullptr ? ads->rewardsEarned() : 0}};
  return j;
}

nlohmann::json GameApp::Dump() const {
  const Scene& scene = *scene_;
  nlohmann::json j;
  const Time& t = scene.time();
  j["frames"] = t.frameCount;
  j["physicsSteps"] = t.physicsStepCount;
  j["gameTime"] = t.gameTime;
  j["realTime"] = t.realTime;
  j["active"] = scene.ActivePaths();
  // Where the data came from: an installed game finds its own, beside where it is installed.
  j["dataDir"] = config_.dataDir;
  nlohmann::json store = nlohmann::json::object();
  if (store_) {
    for (const StoredEntry& e : store_->All()) {
      // Keys and values are bytes as stored; JSON takes only UTF-8.
      const std::string key = Utf8OrEscaped(e.key);
      if (const int* i = std::get_if<int>(&e.value)) {
        store[key] = *i;
      } else {
        store[key] = Utf8OrEscaped(std::get<std::string>(e.value));
      }
    }
  }
  j["store"] = store;

  nlohmann::json game = nlohmann::json::object();
  if (GameManager* gm = GameManager::Instance()) {
    game["isGameStarted"] = gm->isGameStarted;
    game["isGameEnded"] = gm->isGameEnded;
    game["isFirstStarted"] = gm->isFirstStarted;
    game["score"] = gm->GetScore();
    game["bestScore"] = gm->GetBestScore();
    game["coin"] = gm->GetCoin();
    game["stageCount"] = gm->GetStageSystem() ? gm->GetStageSystem()->stageCount() : 0;
    game["skin"] = gm->GetSkin();
  }
  if (UIManager* ui = UIManager::Instance()) {
    game["screen"] = ui->ScreenOnShow();
    game["startUpDone"] = ui->startUpDone;
    if (!ui->startUpError.empty()) game["startUpError"] = ui->startUpError;
    if (auto* selection = ui->GetUICharacterSelection())
      if (ScrollSnapping* carousel = selection->GetScrollSnapping())
        game["carouselPage"] = carousel->GetCurrentPage();
  }
  const RenderSystem* render = scene.GetSystem<RenderSystem>();
  const int w = render ? render->outputWidth() : config_.screenWidth;
  const int h = render ? render->outputHeight() : config_.screenHeight;
  nlohmann::json labels = nlohmann::json::object();
  nlohmann::json buttons = nlohmann::json::object();
  nlohmann::json texts = nlohmann::json::array();
  PointerView pointer;
  if (const Input* input = scene.GetSystem<Input>()) {
    pointer.width = input->screenWidth();
    pointer.height = input->screenHeight();
    // Laid out afresh, as the next frame's input would be, so a panel opened since the last
    // frame already covers what lies under it.
    if (UISystem* layout = scene_->GetSystem<UISystem>()) {
      const std::vector<UIElement>& elements =
          layout->Layout(*scene_, pointer.width, pointer.height);
      pointer.ui = layout;
      // Texts are measured with the renderer's fonts, or with fonts of the dump's own when
      // nothing is drawn.
      FontLibrary* fonts = nullptr;
      if (RenderSystem* drawing = scene_->GetSystem<RenderSystem>()) {
        fonts = &drawing->fonts();
      } else if (data_) {
        if (!dumpFonts_) dumpFonts_ = std::make_unique<FontLibrary>(*data_);
        fonts = dumpFonts_.get();
      }
      if (fonts != nullptr && pointer.width > 0 && pointer.height > 0)
        texts = DrawnTexts(elements, pointer.width, pointer.height, *fonts);
    }
  }
  for (GameObject* root : scene.roots())
    CollectLabelsAndButtons(*root, w, h, pointer, labels, buttons);
  game["labels"] = labels;
  game["texts"] = texts;
  game["buttons"] = buttons;
  if (const auto hud = HudBand(w, h)) game["hud"] = *hud;
  if (const auto finish = FinishLine(scene, w, h)) game["finish"] = *finish;
  j["game"] = game;
  j["ads"] = DumpAds();
  if (const Vibration* vibration = scene.GetSystem<Vibration>())
    j["vibration"] = {{"device", vibration->hasDevice()},
                      {"requests", vibration->requestCount()},
                      {"lastMs", vibration->lastRequest()}};

  nlohmann::json promo = nlohmann::json::object();
  nlohmann::json sdk = nlohmann::json::object();
  // Found, not created: a dump never starts the services itself.
  std::vector<SDKController*> controllers = scene.FindComponents<SDKController>(true);
  SDKController* controller = controllers.empty() ? nullptr : controllers.front();
  const VideoPlayer* video = controller != nullptr && controller->cpVideo
                                 ? controller->cpVideo->videoPlayer.Get()
                                 : nullptr;
  promo["listLoaded"] = controller != nullptr && controller->isLoaded;
  promo["apps"] =
      controller != nullptr && controller->cpApps ? controller->cpApps->Apps().size() : 0;
  promo["current"] = controller != nullptr && controller->roll > 0
                         ? nlohmann::json(controller->currentCpApp.AppPackage())
                         : nlohmann::json(nullptr);
  promo["roll"] = controller != nullptr ? controller->roll : 0;
  promo["panelShown"] = controller != nullptr && controller->panelShown();
  promo["videoPlaying"] = video != nullptr && video->isPlaying() && video->hasPicture();
  promo["videoFrames"] = video != nullptr ? video->framesDrawn() : 0;
  j["promo"] = promo;
  const Social* social = scene.GetSystem<Social>();
  sdk["socialInitialised"] = social != nullptr && social->IsInitialized();
  sdk["activations"] = controller != nullptr ? controller->socialActivations() : 0;
  sdk["attributionInitialised"] = attribution_ != nullptr && attribution_->IsInitialized();
  j["sdk"] = sdk;
  // How many frames the renderer left as they were, or drew only in part, since the start.
  if (render != nullptr)
    j["render"] = {{"framesKept", render->framesKept()},
                   {"framesPartlyDrawn", render->framesPartlyDrawn()}};
  return j;
}

}  // namespace upward
