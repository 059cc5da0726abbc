/*
 * Runs fetches against servers on this machine and checks the text, the error and the timing of
 * each result. Some tests start Fetcher's task, which awaits Fetch while FramesUntil steps the
 * engine; others call Get and then Pump by hand, so they control when a finished transfer is
 * handed over. The fixture supplies the plain HTTP server, a temporary data folder and a world
 * whose scene holds one service per test. Because that service is kept, options count only in the
 * first call that needs it.
 */
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "LoopbackServer.h"
#include "LoopbackTlsServer.h"
#include "platform/net/FetchService.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using Reply = LoopbackServer::Reply;

// Fetches once in a frame task and keeps what came back, with the frame it came in.
class Fetcher : public Component {
 public:
  // Stays empty until the task has resumed, so tests read has_value() as the sign that the fetch
  // is over, whether it succeeded or failed.
  std::optional<FetchResult> result;
  std::uint64_t resumedFrame = 0;

  // source is taken by value because the coroutine must own its text across the suspension; fetch
  // is only a reference, so the service has to outlive the task.
  Task Run(FetchService& fetch, std::string source) {
    FetchResult got = co_await Fetch(fetch, std::move(source));
    // The frame is noted after the co_await, so it is the frame of resumption and not the one in
    // which the task started.
    resumedFrame = scene().time().frameCount;
    result = std::move(got);
  }
};

// The base settings for most tests: plain http to this machine is let through, and both timeouts
// are short so that a stuck fetch ends as an error within seconds.
FetchOptions LoopbackOptions() {
  FetchOptions options;
  options.allowLoopbackHttp = true;
  options.connectTimeout = 2s;
  options.totalTimeout = 5s;
  return options;
}

struct FetchTest : ::testing::Test {
  FetchTest() {
    // The carriage return and newline are deliberate: the data folder test expects these same
    // bytes back, which would show up a line-ending conversion.
    dir.Write("DB/dbs.txt", "ui.txt|B_UIs\r\n");
    object = &world.scene->CreateObject("Fetcher");
    fetcher = &object->AddComponent<Fetcher>();
  }

  // The scene's fetch service, added on first use with these options.
  FetchService& Service(FetchOptions options = LoopbackOptions()) {
    // Once a service exists the options argument is ignored. A test that wants its own limits must
    // pass them in its first fetch, as the timeout and size cap tests do.
    if (FetchService* existing = world.scene->GetSystem<FetchService>()) return *existing;
    return world.scene->AddSystem(std::make_unique<FetchService>(data, options));
  }

  // Runs frames until done() holds, pacing by a millisecond a frame while the network works.
  bool FramesUntil(const std::function<bool()>& done, int maxFrames = 10000) {
    // done() is tested before each frame, so a condition that already holds costs no frame. With
    // at least a millisecond of sleep per turn, the default 10000 turns give the network ten
    // seconds or more.
    for (int i = 0; i < maxFrames && !done(); ++i) {
      world.engine->RunFrame();
      SDL_Delay(1);
    }
    // Asked once more after the loop, so a condition met by the very last frame still counts.
    return done();
  }

  // Fetches source in a frame task on the scene and returns what the task received.
  FetchResult FetchInTask(const std::string& source, FetchOptions options = LoopbackOptions()) {
    // A result left from an earlier fetch in the same test would end the wait at once and be
    // returned as the new one.
    fetcher->result.reset();
    fetcher->StartTask(fetcher->Run(Service(options), source));
    EXPECT_TRUE(FramesUntil([&] { return fetcher->result.has_value(); })) << source;
    // If the wait ran out, the caller gets an error result with empty text, so its own checks fail
    // readably instead of an empty optional being read.
    return fetcher->result.value_or(FetchResult{{}, "task never resumed"});
  }

  // Members are destroyed in reverse order, so world goes first, while the data folder and the
  // server that its fetches use are still there. Keep world below them.
  LoopbackServer server;
  TempDir dir;
  DataFolder data{dir.str()};
  TestWorld world;
  GameObject* object = nullptr;
  Fetcher* fetcher = nullptr;
};

TEST_F(FetchTest, GetResumesTheFrameTaskWithTheBodyAsReceived) {
  // The explicit length carries the zero byte in the middle, where a plain C string would end. The
  // literal spells 21 bytes and its closing zero makes 22, so the body also ends in a zero byte.
  const std::string body("line 1\r\nnul \0 and \xC3\xA9\n", 22);
  server.Serve("/serve", Reply::Text(body));

  fetcher->StartTask(fetcher->Run(Service(), server.Url("/serve?pkg=a.b&plt=1")));
  EXPECT_FALSE(fetcher->result.has_value()) << "a network fetch never completes inside StartTask";

  ASSERT_TRUE(FramesUntil([&] { return fetcher->result.has_value(); }));
  EXPECT_EQ(fetcher->result->error, "");
  EXPECT_EQ(fetcher->result->text, body);
  // The server looks up its route without the query but records the target with it, so this shows
  // that the query was sent unchanged.
  EXPECT_EQ(server.targets(), std::vector<std::string>{"/serve?pkg=a.b&plt=1"});
  EXPECT_EQ(Service().activeCount(), 0u);
}

TEST_F(FetchTest, HttpErrorStatusIsAnErrorWithNoText) {
  server.Serve("/gone", Reply::Text("not here", 404));
  server.Serve("/broken", Reply::Text("oops", 500));
  // An empty body and no location: the server leaves the Location header out, which gives a
  // redirect with nowhere to go.
  server.Serve("/bare-redirect", Reply::Text("", 302));
  const std::pair<const char*, const char*> cases[] = {
      {"/gone", "HTTP 404"},
      {"/broken", "HTTP 500"},
      {"/bare-redirect", "HTTP 302 without a location"}};
  for (const auto& [path, error] : cases) {
    const FetchResult result = FetchInTask(server.Url(path));
    EXPECT_EQ(result.error, error) << path;
    EXPECT_EQ(result.text, "") << path;
  }
}

TEST_F(FetchTest, FramesGoOnWhileTheServerHoldsTheReply) {
  server.Serve("/slow", Reply::Text("at last").Held());
  fetcher->StartTask(fetcher->Run(Service(), server.Url("/slow")));
  // Waits until the request has arrived, so that the 300 frames below are counted while the server
  // is really holding the reply and not while the client is still connecting.
  ASSERT_TRUE(FramesUntil([&] { return server.requestCount() == 1; }));

  const std::uint64_t framesBefore = world.scene->time().frameCount;
  const double clockBefore = world.clock.Now();
  world.Frames(300);
  EXPECT_EQ(world.scene->time().frameCount, framesBefore + 300);
  EXPECT_NEAR(world.clock.Now() - clockBefore, 10.0, 1e-6);  // 300 frames at 30 per second
  EXPECT_FALSE(fetcher->result.has_value());
  EXPECT_EQ(Service().activeCount(), 1u);

  server.Release();
  ASSERT_TRUE(FramesUntil([&] { return fetcher->result.has_value(); }));
  EXPECT_EQ(fetcher->result->text, "at last");
  EXPECT_GE(fetcher->resumedFrame, framesBefore + 300);  // not before the release
}

TEST_F(FetchTest, SlowServerHitsTheTotalTimeout) {
  server.Serve("/slower", Reply::Text("too late").Delayed(5.0));
  FetchOptions options = LoopbackOptions();
  // The server waits 5 seconds, ten times this limit, so the timeout comes first by a wide margin.
  // The server's destructor wakes that wait, so the test need not sit through it.
  options.totalTimeout = 500ms;
  const FetchResult result = FetchInTask(server.Url("/slower"), options);
  EXPECT_THAT(result.error, HasSubstr("timed out"));
  EXPECT_EQ(result.text, "");
}

TEST_F(FetchTest, ReplyOverTheCapFailsAndStopsTheDownload) {
  FetchOptions options = LoopbackOptions();
  // 64 * 1024 is 65536, the number expected in the error text below. A reply of exactly this size
  // must pass and one of 65537 bytes must fail.
  options.maxBytes = 64 * 1024;
  server.Serve("/exact", Reply::Text(std::string(options.maxBytes, 'a')));
  server.Serve("/one-more", Reply::Text(std::string(options.maxBytes + 1, 'b')));
  // 64 MiB is far more than the cap, so the server is still sending when the client gives up. Only
  // streamed replies can raise the cut-short count, so /one-more does not add to it and the
  // expected count is 1.
  server.Serve("/huge", Reply::Stream(64u << 20));

  const FetchResult exact = FetchInTask(server.Url("/exact"), options);
  EXPECT_EQ(exact.error, "");
  EXPECT_EQ(exact.text.size(), options.maxBytes);

  for (const char* path : {"/one-more", "/huge"}) {
    const FetchResult over = FetchInTask(server.Url(path), options);
    EXPECT_EQ(over.error, "reply over 65536 bytes") << path;
    EXPECT_EQ(over.text, "") << path << ": a partial reply must not read as data";
  }
  // The client hung up instead of taking the remaining megabytes.
  EXPECT_TRUE(FramesUntil([&] { return server.cutShortCount() == 1; }));
}

TEST_F(FetchTest, RedirectsAreFollowedOnlyWithinTheRules) {
  server.Serve("/target", Reply::Text("arrived"));
  server.Serve("/relative", Reply::Redirect("/target", 302));
  server.Serve("/absolute", Reply::Redirect(server.Url("/target"), 301));
  server.Serve("/c1", Reply::Redirect("/c2", 302));
  server.Serve("/c2", Reply::Redirect("/c3", 302));
  server.Serve("/c3", Reply::Redirect("/target", 302));
  server.Serve("/c0", Reply::Redirect("/c1", 302));
  server.Serve("/to-ftp", Reply::Redirect("ftp://127.0.0.1/file", 302));
  server.Serve("/to-file", Reply::Redirect("file:///etc/passwd", 302));
  server.Serve("/to-far-http", Reply::Redirect("http://192.0.2.1/x", 302));
  // The scheme is acceptable here, so the refusal has to come from the host: a redirect may not
  // lead from this machine to another. That is why its expected error differs from the three
  // before it.
  server.Serve("/to-far-https", Reply::Redirect("https://192.0.2.1/x", 302));

  struct Case {
    const char* path;
    const char* text;
    const char* error;  // substring; empty for success
    int requests;       // requests the server saw for this fetch
  };
  // The request count includes the first one. /c1 goes to /c2, /c3 and /target, three redirects
  // and four requests. /c0 also makes four requests, to /c0, /c1, /c2 and /c3, but the redirect
  // from /c3 would be the fourth, so /target is not asked for.
  const Case cases[] = {
      {"/relative", "arrived", "", 2},
      {"/absolute", "arrived", "", 2},
      {"/c1", "arrived", "", 4},  // three redirects: the limit
      {"/c0", "", "more than 3 redirects", 4},
      {"/to-ftp", "", "refused redirect", 1},
      {"/to-file", "", "refused redirect", 1},
      {"/to-far-http", "", "refused redirect", 1},
      {"/to-far-https", "", "leaves this machine", 1},
  };
  for (const Case& c : cases) {
    // The server counts over its whole life, so each case is measured as a difference.
    const int before = server.requestCount();
    const FetchResult result = FetchInTask(server.Url(c.path));
    EXPECT_EQ(result.text, c.text) << c.path;
    // Success needs an exact comparison, since every string contains the empty substring and
    // HasSubstr would accept any error.
    if (*c.error == '\0') {
      EXPECT_EQ(result.error, "") << c.path;
    } else {
      EXPECT_THAT(result.error, HasSubstr(c.error)) << c.path;
    }
    EXPECT_EQ(server.requestCount() - before, c.requests) << c.path;
  }
}

TEST_F(FetchTest, RefusedAddressFailsAtOnceWithoutNetwork) {
  // Default options refuse plain http even to this machine, while the second service allows it
  // there only. Both are built outside the scene, so no frame can pump them.
  FetchService httpsOnly(data, FetchOptions{});
  FetchService loopback(data, LoopbackOptions());
  const std::string ours = server.Url("/x");
  const std::pair<FetchService*, std::string> cases[] = {
      {&httpsOnly, ours},
      {&httpsOnly, "http://example.org/"},
      {&loopback, "http://192.0.2.1/"},
      {&loopback, "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x"},
      {&loopback, "file:///etc/passwd"},
      {&loopback, "javascript:alert(1)"},
      {&loopback, "https://"},
      {&loopback, ""},
  };
  for (const auto& [service, url] : cases) {
    const auto operation = service->Get(url);
    // Nothing has been pumped since Get, so being done here means the address was refused inside
    // the call itself.
    ASSERT_TRUE(operation->IsDone()) << url;
    EXPECT_FALSE(operation->Result().error.empty()) << url;
    EXPECT_EQ(operation->Result().text, "") << url;
    EXPECT_EQ(service->activeCount(), 0u) << url;
  }
  EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(FetchTest, HttpsWithoutATlsServerFailsWithoutHanging) {
  server.Serve("/x", Reply::Text("plain"));
  // The plain server sees a TLS handshake, which does not begin with a capital letter, and answers
  // 400 at once. The second address has no listener. Both must fail on the connection itself and
  // not by running into a timeout.
  const std::string plainServer = "https://127.0.0.1:" + std::to_string(server.port()) + "/x";
  const std::string nobody =
      "https://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()) + "/x";
  for (const std::string& url : {plainServer, nobody}) {
    const FetchResult result = FetchInTask(url);
    EXPECT_FALSE(result.error.empty()) << url;
    EXPECT_THAT(result.error, ::testing::Not(HasSubstr("timed out"))) << url;
    EXPECT_EQ(result.text, "") << url;
  }
}

TEST_F(FetchTest, DataFolderReadsAreDoneAtOnce) {
  struct Case {
    const char* path;
    const char* text;
    bool ok;
  };
  // The refused paths are climbing out directly, climbing out after entering a folder (DB/../../x
  // ends one level above the root), an absolute path and an empty one. Each must give an error and
  // no text.
  const Case cases[] = {
      {"DB/dbs.txt", "ui.txt|B_UIs\r\n", true},
      {"DB/missing.txt", "", false},
      {"../x", "", false},
      {"DB/../../x", "", false},
      {"/etc/passwd", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    fetcher->result.reset();
    fetcher->StartTask(fetcher->Run(Service(), c.path));
    // No frame has run since StartTask, so the task must have gone through its await and finished
    // inside that call.
    ASSERT_TRUE(fetcher->result.has_value()) << c.path << ": a data read resumes without a frame";
    EXPECT_EQ(fetcher->result->text, c.text) << c.path;
    EXPECT_EQ(fetcher->result->ok(), c.ok) << c.path << ": " << fetcher->result->error;
  }
}

TEST_F(FetchTest, CancelledOrAbandonedFetchesFreeTheirTransfer) {
  server.Serve("/held", Reply::Text("never read").Held());
  FetchService& fetch = Service();

  auto cancelled = fetch.Get(server.Url("/held"));
  cancelled->Cancel();
  EXPECT_TRUE(cancelled->IsDone());
  EXPECT_EQ(cancelled->Result().error, "cancelled");
  // The operation reports done as soon as it is cancelled; the count of active transfers is
  // checked only after a pump.
  fetch.Pump();
  EXPECT_EQ(fetch.activeCount(), 0u);

  // A task stopped with its owner drops the only hold on its fetch.
  fetcher->StartTask(fetcher->Run(fetch, server.Url("/held")));
  world.Frames(1);
  EXPECT_EQ(fetch.activeCount(), 1u);
  object->SetActive(false);
  // Deactivating the object stops the task, and one more frame is run before the transfer is
  // expected to be gone. The task must not have resumed on the way out, so the result stays empty.
  world.Frames(1);
  EXPECT_EQ(fetch.activeCount(), 0u);
  EXPECT_FALSE(fetcher->result.has_value());
}

TEST_F(FetchTest, DestroyingTheServiceCancelsWhatIsRunning) {
  server.Serve("/held", Reply::Text("never read").Held());
  auto service = std::make_unique<FetchService>(data, LoopbackOptions());
  auto operation = service->Get(server.Url("/held"));
  // Pumps until the server has the request, so that the service is destroyed in the middle of a
  // transfer and not before it began. The loop gives up after 5000 turns, at least five seconds.
  for (int i = 0; i < 5000 && server.requestCount() == 0; ++i) {
    service->Pump();
    SDL_Delay(1);
  }
  ASSERT_EQ(server.requestCount(), 1);
  // The test still shares ownership of the operation, which must therefore be left finished and
  // readable after its service is gone.
  service.reset();
  EXPECT_TRUE(operation->IsDone());
  EXPECT_TRUE(operation->cancelled());
  EXPECT_EQ(operation->Result().error, "cancelled");
}

TEST_F(FetchTest, HttpsHandshakesAndRepliesHappenWithoutAnyFramePoll) {
  LoopbackTlsServer tls("secure hello");
  FetchOptions options;
  // The server signs its own certificate, so the client can accept it only through this CA file.
  options.caFile = tls.caFile();
  FetchService fetch(data, options);
  std::vector<std::shared_ptr<FetchOperation>> operations;
  for (int i = 0; i < 8; ++i) operations.push_back(fetch.Get(tls.Url("/x")));

  // Connecting, the handshakes with the CA bundle load and the replies all run beside the
  // frames: the server answers all eight while no poll has run at all.
  ASSERT_TRUE(tls.WaitForAnswered(8, 30.0)) << tls.answered();
  // All replies were sent, yet no operation may look done, because completion is handed over by
  // Pump and none has been called.
  for (const auto& o : operations) EXPECT_FALSE(o->IsDone());

  // The poll only hands over what is finished; a reply can still be on its way in after the
  // server's last write, so poll until all are in.
  for (int i = 0; i < 5000 && fetch.activeCount() > 0; ++i) {
    fetch.Pump();
    if (fetch.activeCount() > 0) SDL_Delay(1);
  }
  for (const auto& o : operations) {
    EXPECT_EQ(o->Result().error, "");
    EXPECT_EQ(o->Result().text, "secure hello");
  }
}

TEST_F(FetchTest, HttpsStillVerifiesTheServer) {
  LoopbackTlsServer tls;
  LoopbackTlsServer stranger;
  FetchOptions trustsAnother;
  // Each server makes its own key and certificate, so trusting the stranger's file gives no ground
  // for trusting tls.
  trustsAnother.caFile = stranger.caFile();
  FetchService fetch(data, trustsAnother);
  const auto operation = fetch.Get(tls.Url("/x"));
  for (int i = 0; i < 10000 && !operation->IsDone(); ++i) {
    fetch.Pump();
    SDL_Delay(1);
  }
  ASSERT_TRUE(operation->IsDone());
  EXPECT_THAT(operation->Result().error, HasSubstr("certificate"));
  EXPECT_EQ(operation->Result().text, "");
  // The server counts a request only after writing its reply, so zero shows that no reply was
  // written to a client that could not verify it.
  EXPECT_EQ(tls.answered(), 0);
}

}  // namespace
}  // namespace upward::test
