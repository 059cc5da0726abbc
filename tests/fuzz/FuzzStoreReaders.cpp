// Any values in the store's file, of any SQLite type, through the game's readers: the store's own
// reading, the stage sequence, the character set, coins and best score, the home screen's
// labels, a cleared stage, a run's coins and the dump's listing. Nothing crashes, and what the
// readers give stays in the ranges the game expects.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/DumpText.h"
#include "app/GameComponents.h"
#include "core/Currency.h"
#include "core/ScoreSystem.h"
#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PlatformComponents.h"
#include "platform/Scene.h"
#include "platform/store/SqliteStore.h"
#include "platform/ui/Text.h"
#include "screens/uiHomeScreen.h"
#include "world/GameManager.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace {

using namespace upward;

constexpr const char* KEYS[] = {
    "Coin", "BestScore", "Stage",     "CharacterDefault", "c1",     "c2", "c3",
    "c4",   "Mute",      "SAVEDLANG", "ALREADYSAVEDLANG", "cpvideo"};
constexpr size_t KEY_COUNT = sizeof(KEYS) / sizeof(KEYS[0]);

void Check(bool ok) {
  if (!ok) std::abort();
}

// Reads the fuzzer's bytes front to back; past the end everything reads as zero.
struct Reader {
  const std::uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::string Bytes(size_t n) {
    n = std::min(n, size - at);
    std::string out(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return out;
  }
  std::int64_t Int64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | Byte();
    return static_cast<std::int64_t>(v);
  }
};

// The store's folder, made once per fuzzing process.
const std::string& Folder() {
  static const std::string folder = [] {
    // In memory where the system has such a folder: every input rewrites and syncs the file.
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    pattern += "/upward-fuzz-store-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    SqliteStore::Open(made);  // our layout, empty
    return std::string(made);
  }();
  return folder;
}

// Replaces the file's rows with the input's, written the way any program could write them.
void WriteRows(Reader& in) {
  sqlite3* db = nullptr;
  Check(sqlite3_open((Folder() + "/prefs.sqlite").c_str(), &db) == SQLITE_OK);
  sqlite3_exec(db, "BEGIN; DELETE FROM prefs;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", -1, &insert,
                     nullptr);
  for (int row = 0; row < 16 && in.more(); ++row) {
    const std::uint8_t which = in.Byte();
    const std::string key = which % (KEY_COUNT + 1) < KEY_COUNT ? KEYS[which % (KEY_COUNT + 1)]
                                                                : in.Bytes(in.Byte() % 24);
    sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    switch (in.Byte() % 6) {
      case 0: {  // the 32-bit edges, where readers add one
        constexpr std::int64_t EDGES[] = {INT32_MAX, INT32_MIN, INT32_MAX - 1, -1, 0,
                                          4,         5,         199,           200};
        sqlite3_bind_int64(insert, 2, EDGES[in.Byte() % (sizeof(EDGES) / sizeof(EDGES[0]))]);
        break;
      }
      case 1:
        sqlite3_bind_int64(insert, 2, in.Int64());
        break;
      case 2: {
        const std::int64_t bits = in.Int64();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        sqlite3_bind_double(insert, 2, d);
        break;
      }
      case 3: {
        const std::string text = in.Bytes(in.Byte());
        sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
      case 4: {
        const std::string blob = in.Bytes(in.Byte());
        sqlite3_bind_blob(insert, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        break;
      }
      default:
        sqlite3_bind_null(insert, 2);  // refused by the table: the row is simply not there
        break;
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

bool IsCount(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The readers log every value they refuse; at this rate that is only noise.
  SetLogSink([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  WriteRows(in);
  auto store = SqliteStore::Open(Folder());

  // The dump's listing of the store never fails on what it reads.
  nlohmann::json listing = nlohmann::json::object();
  for (const StoredEntry& e : store->All()) {
    if (const int* i = std::get_if<int>(&e.value)) {
      listing[Utf8OrEscaped(e.key)] = *i;
    } else {
      listing[Utf8OrEscaped(e.key)] = Utf8OrEscaped(std::get<std::string>(e.value));
    }
  }
  (void)listing.dump();

  static ComponentRegistry& registry = *[] {
    auto* r = new ComponentRegistry;
    RegisterPlatformComponents(*r);
    RegisterGameComponents(*r);
    return r;
  }();
  SimulatedClock clock(30);
  {
    Scene scene(registry);
    scene.ProvideService<PreferenceStore>(store.get());
    Engine engine(scene, clock);
    GameObject& game = scene.CreateObject("Game");
    auto& stages = game.AddComponent<StageController>();
    auto& skins = game.AddComponent<SkinController>();
    auto& score = game.AddComponent<ScoreSystem>();
    auto& currency = game.AddComponent<Currency>();
    auto& gm = game.AddComponent<GameManager>();
    gm.stageControl = &stages;
    gm.skinControl = &skins;
    gm.scoreSystem = &score;
    gm.currency = &currency;
    // The home screen's labels, on an object whose own start-up (the screen manager's) stays out.
    GameObject& home = scene.CreateObject("Home");
    home.SetActive(false);
    auto& screen = home.AddComponent<uiHomeScreen>();
    screen.bestScoreText = &scene.CreateObject("Best", &home).AddComponent<Text>();
    screen.coinText = &scene.CreateObject("Coins", &home).AddComponent<Text>();
    screen.stageText = &scene.CreateObject("Stage", &home).AddComponent<Text>();
    // What the screen takes when it wakes, given by hand since its object never does here.
    screen.gameMaster = &gm;
    engine.RunFrame();  // every first activation reads its stored values

    Check(stages.stageCount() >= 0);
    Check(stages.GetStage() >= 1);
    Check(stages.GetCurrentStage() >= 0 && stages.GetCurrentStage() < StageController::MAX_STAGE);
    Check(gm.GetSkin() >= 0 && gm.GetSkin() < SkinController::MAX_SKIN);
    Check(gm.GetCoin() >= 0 && gm.GetBestScore() >= 0);
    screen.Declare();
    Check(IsCount(screen.coinText->text()) && IsCount(screen.bestScoreText->text()));
    const std::string stageLabel = screen.stageText->text();
    Check(stageLabel.rfind("Stage ", 0) == 0 && IsCount(stageLabel.substr(6)) &&
          stageLabel != "Stage 0");

    // A cleared stage, a point and a death's coins, from whatever was stored.
    gm.AdvanceStage();
    gm.ScoreUp(1);
    Check(stages.GetStage() >= 1 && gm.GetBestScore() >= 0);
    currency.ConvertScore(gm.GetScore());
    Check(gm.GetCoin() >= 0);
    screen.GoToGameplay();
  }
  return 0;
}
