// The services that work beside the main thread, on a system that refuses them a thread: the
// frame's code gets a failed result or the work done on its own thread, never an exception.
//
// This program defines pthread_create itself, ahead of the C library's, so that a test can make
// every thread start fail with EAGAIN as a system at its thread limit does.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

#include "platform/DataFolder.h"
#include "platform/ads/LocalAdNetwork.h"
#include "platform/audio/AudioSystem.h"
#include "platform/net/FetchService.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SpriteCache.h"
#include "support/TestScene.h"

namespace {
std::atomic<bool> refuseThreads{false};
}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (refuseThreads.load()) return EAGAIN;
  return real(thread, attr, start, arg);
}

namespace upward::test {
namespace {

// Refuses every new thread while it lives.
struct NoThreads {
  NoThreads() { refuseThreads = true; }
  ~NoThreads() { refuseThreads = false; }
};

TEST(ThreadStart, TheRefusalIsSeenByThisProgram) {
  NoThreads refused;
  pthread_t thread;
  EXPECT_EQ(pthread_create(
                &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr),
            EAGAIN);
}

TEST(ThreadStart, ANetworkFetchWithoutItsThreadFailsInsteadOfThrowing) {
  TempDir dir;
  DataFolder data(dir.str());
  FetchOptions options;
  options.allowLoopbackHttp = true;
  FetchService fetch(data, options);
  std::shared_ptr<FetchOperation> first;
  std::shared_ptr<FetchOperation> second;
  {
    NoThreads refused;
    ASSERT_NO_THROW(first = fetch.Get("http://127.0.0.1:9/first"));
  }
  // Once refused, the service stays without a network thread: later fetches fail alike.
  ASSERT_NO_THROW(second = fetch.Get("http://127.0.0.1:9/second"));
  fetch.Pump();
  for (const auto& op : {first, second}) {
    ASSERT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Result().ok());
    EXPECT_EQ(op->Result().error, "network fetch unavailable");
  }
}

TEST(ThreadStart, SpritesWithoutTheRasterisingThreadAreRasterisedAtOnce) {
  TempDir dir;
  dir.Write("Sprites/square.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
            R"(<rect width="16" height="16" fill="#0f0"/></svg>)");
  DataFolder data(dir.str());
  auto render = RenderSystem::CreateHeadless(data, 64, 64);
  ASSERT_NE(render, nullptr);
  SpriteCache& sprites = render->sprites();
  {
    NoThreads refused;
    ASSERT_NO_THROW(sprites.SetBackgroundRasterising(true));
  }
  EXPECT_FALSE(sprites.backgroundRasterising());
  const SpriteTexture t = sprites.Get("Sprites/square", 32, 32, true);
  ASSERT_TRUE(t);
  EXPECT_EQ(t.w, 32);
  EXPECT_EQ(t.h, 32);
}

TEST(ThreadStart, TheSoundDeviceWithoutItsOpeningThreadOpensInPlaceInsteadOfThrowing) {
  TempDir dir;
  std::unique_ptr<AudioSystem> audio;
  {
    NoThreads refused;
    ASSERT_NO_THROW(audio = std::make_unique<AudioSystem>(DataFolder(dir.str()), true));
    // The device's own mixing thread is refused as well: the system plays silently.
    EXPECT_FALSE(audio->deviceOpen());
  }
  // A later system opens it again.
  audio.reset();
  AudioSystem next(DataFolder(dir.str()), true);
  EXPECT_TRUE(next.deviceOpen());
}

TEST(ThreadStart, AdvertisingWithoutItsWorkerThreadAnswersAtFrameTime) {
  TestWorld world;
  LocalAdSettings settings;
  settings.workerThread = true;
  settings.latency = 0.1;
  LocalAdNetwork* network = nullptr;
  {
    NoThreads refused;
    ASSERT_NO_THROW(network = &static_cast<LocalAdNetwork&>(world.scene->AddSystem<AdNetwork>(
                        std::make_unique<LocalAdNetwork>(settings, world.scene->time()))));
  }
  network->Initialize("test-app");
  auto ad = network->CreateInterstitial("unit");
  int loadedAt = -1;
  ad->OnAdLoaded = [&] { loadedAt = static_cast<int>(world.scene->time().frameCount); };
  ad->LoadAd(AdRequest{});
  world.Frames(10);
  // Taken in at the first frame past its latency, as headless: frame 3 starts at 0.1 s.
  EXPECT_EQ(loadedAt, 3);
  EXPECT_TRUE(ad->IsLoaded());
}

}  // namespace
}  // namespace upward::test
