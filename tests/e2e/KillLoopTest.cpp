// The game is killed with SIGKILL while it plays a scripted session, at random moments and at each
// write of a character purchase in turn; after each kill the store, reopened, holds exactly what
// the game was told was stored before it died, and a purchase is in it whole or not at all.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/StoredKeys.h"
#include "e2e/GameRun.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/SqliteStore.h"
#include "screens/ScrollSnapping.h"
#include "screens/uiCharacterSelection.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiResultScreen.h"
#include "world/SkinController.h"

namespace upward::test {
namespace {

namespace fs = std::filesystem;

// A value as the reports carry it: its kind, then its text.
std::string Encode(const StoredValue& v) {
  if (const int* i = std::get_if<int>(&v)) return "i" + std::to_string(*i);
  return "s" + std::get<std::string>(v);
}

// Messages from the child, one write each: kind, key length, key, value length, value.
enum Kind : char {
  READY = 'R',      // the start-up is over
  INTENT = 'I',     // a set is about to be made
  COMMITTED = 'C',  // the set before it has returned
  BEGIN = 'B',      // a group of sets begins
  END = 'E',        // the group has returned: all of it is stored
  UNDONE = 'X',     // the group threw: none of it is
  PURCHASE = 'P',   // the buy button's press begins
  PURCHASED = 'Q',  // the press has returned
};

void Send(int fd, Kind kind, const std::string& key = "", const std::string& value = "") {
  std::string m(1, static_cast<char>(kind));
  const auto field = [&m](const std::string& s) {
    const std::uint32_t n = static_cast<std::uint32_t>(s.size());
    m.append(reinterpret_cast<const char*>(&n), sizeof n);
    m += s;
  };
  field(key);
  field(value);
  if (write(fd, m.data(), m.size()) != static_cast<ssize_t>(m.size())) std::_Exit(5);
}

// The game's store, reporting every set before it is made and once it has returned.
class ReportingStore final : public PreferenceStore {
 public:
  ReportingStore(std::unique_ptr<PreferenceStore> inner, int fd)
      : inner_(std::move(inner)), fd_(fd) {}
  int fd() const { return fd_; }

  int GetInt(std::string_view key, int defaultValue) override {
    return inner_->GetInt(key, defaultValue);
  }
  std::string GetString(std::string_view key, std::string_view defaultValue) override {
    return inner_->GetString(key, defaultValue);
  }
  bool HasKey(std::string_view key) override { return inner_->HasKey(key); }
  bool CanSave() const override { return inner_->CanSave(); }
  void Save() override { inner_->Save(); }
  std::vector<StoredEntry> All() override { return inner_->All(); }
  void SetInt(std::string_view key, int value) override {
    Report(key, StoredValue(value), [&] { inner_->SetInt(key, value); });
  }
  void SetString(std::string_view key, std::string_view value) override {
    Report(key, StoredValue(std::string(value)), [&] { inner_->SetString(key, value); });
  }
  void Transaction(const std::function<void()>& body) override {
    if (depth_++ == 0) Tell(BEGIN);
    try {
      inner_->Transaction(body);
    } catch (...) {
      if (--depth_ == 0) Tell(UNDONE);
      throw;
    }
    if (--depth_ == 0) Tell(END);
  }

  // The process kills itself right after the n-th report from now (0: never), so that the kill
  // lands exactly between two steps of a write.
  void KillAfter(int n) { killAfter_ = n; }

 private:
  template <typename F>
  void Report(std::string_view key, const StoredValue& value, F&& set) {
    Tell(INTENT, std::string(key), Encode(value));
    set();
    if (depth_ == 0) Tell(COMMITTED);
  }
  void Tell(Kind kind, const std::string& key = "", const std::string& value = "") {
    Send(fd_, kind, key, value);
    if (killAfter_ > 0 && --killAfter_ == 0) kill(getpid(), SIGKILL);
  }

  std::unique_ptr<PreferenceStore> inner_;
  int fd_;
  int depth_ = 0;
  int killAfter_ = 0;
};

// Goes from the home screen to the first character not yet bought and presses buy, reported as
// one purchase; the process dies after the killAfter-th store report of the press (0: it lives).
// Nothing when every character is bought or the coins do not reach the price.
void BuyACharacter(GameRun& run, ReportingStore& store, int killAfter) {
  int page = 1;
  while (page < SkinController::MAX_SKIN && run.game().IsSkinUnlocked(page)) ++page;
  if (page == SkinController::MAX_SKIN || run.game().GetCoin() < SkinController::PRICES[page])
    return;
  run.ui().GetUIHomeScreen()->GoToCharacterSelection();
  run.Frames(3);
  uiCharacterSelection& shop = *run.ui().GetUICharacterSelection();
  ScrollSnapping& carousel = *shop.GetScrollSnapping();
  // The carousel stays where the last visit left it.
  for (int step = 0; step < SkinController::MAX_SKIN && carousel.GetCurrentPage() != page; ++step) {
    if (carousel.GetCurrentPage() < page) {
      shop.NextSelection();
    } else {
      shop.PreviousSelection();
    }
  }
  run.Frames(2);
  if (carousel.GetCurrentPage() != page) std::_Exit(7);
  Send(store.fd(), PURCHASE);
  store.KillAfter(killAfter);
  shop.BuyCharacter();
  store.KillAfter(0);
  Send(store.fd(), PURCHASED);
  shop.GoToMainMenu();
  run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::HOME_SCREEN; }, 3.0);
}

// The child: plays until it is killed. Every loop toggles the sound, buys a character (the coins
// and the unlock), plays a run on the fixture stages (a clear, then a death: stage counter, best
// score, coins, a checkpoint) and goes home. With purchaseKill set it dies after that report of
// its first purchase.
[[noreturn]] void PlaySession(const std::string& prefDir, const std::string& dataDir, int fd,
                              int purchaseKill) {
  ReportingStore* reporting = nullptr;
  GameRun run(prefDir, "en_GB", {}, dataDir, [fd, &reporting](GameConfig& config) {
    config.wrapStore = [fd, &reporting](std::unique_ptr<PreferenceStore> store) {
      reporting = new ReportingStore(std::move(store), fd);
      return std::unique_ptr<PreferenceStore>(reporting);
    };
  });
  if (!run.StartUp() || reporting == nullptr) std::_Exit(6);
  Send(fd, READY);
  for (;;) {
    uiHomeScreen& home = *run.ui().GetUIHomeScreen();
    home.ToggleMuteSound();
    BuyACharacter(run, *reporting, purchaseKill);
    home.GoToGameplay();
    const double end = run.app().clock().Now() + 20.0;
    while (run.ui().ScreenOnShow() != UIManager::END_SCREEN && run.app().clock().Now() < end) {
      run.Tap(0.5f, 0.4f);
      run.Frames(6);
    }
    run.Back();  // home from the result screen
    run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::HOME_SCREEN; }, 3.0);
  }
}

// The parent's picture of the store, from the child's reports.
class Model {
 public:
  // Takes in every whole message of the bytes read so far.
  void Feed(const char* data, size_t size) {
    buffer_.append(data, size);
    size_t at = 0;
    for (;;) {
      std::string key, value;
      size_t next = at + 1;
      if (!Field(next, key) || !Field(next, value)) break;
      Apply(static_cast<Kind>(buffer_[at]), std::move(key), std::move(value));
      at = next;
    }
    buffer_.erase(0, at);
  }
  bool ready() const { return ready_; }
  // What the store must hold: all that was reported stored, and at most the one set or group
  // in flight at the kill.
  std::map<std::string, std::string> committed() const { return committed_; }
  std::map<std::string, std::string> withPending() const {
    auto out = committed_;
    for (const auto& [key, value] : pending_) out[key] = value;
    return out;
  }
  void SetCommitted(std::map<std::string, std::string> values) { committed_ = std::move(values); }
  // A new child starts with nothing in flight.
  void Restart() {
    pending_.clear();
    inGroup_ = false;
    ready_ = false;
    inPurchase_ = false;
    buffer_.clear();
  }
  // Whether the child died during a press of the buy button, and what was stored when it began.
  bool inPurchase() const { return inPurchase_; }
  const std::map<std::string, std::string>& beforePurchase() const { return beforePurchase_; }
  int purchasesReturned() const { return purchasesReturned_; }

 private:
  bool Field(size_t& at, std::string& out) const {
    std::uint32_t n = 0;
    if (at + sizeof n > buffer_.size()) return false;
    std::memcpy(&n, buffer_.data() + at, sizeof n);
    if (at + sizeof n + n > buffer_.size()) return false;
    out = buffer_.substr(at + sizeof n, n);
    at += sizeof n + n;
    return true;
  }
  void Apply(Kind kind, std::string key, std::string value) {
    switch (kind) {
      case READY:
        ready_ = true;
        break;
      case INTENT:
        pending_.emplace_back(std::move(key), std::move(value));
        break;
      case BEGIN:
        inGroup_ = true;
        break;
      case COMMITTED:
      case END:
        for (auto& [k, v] : pending_) committed_[k] = std::move(v);
        pending_.clear();
        inGroup_ = false;
        break;
      case UNDONE:
        pending_.clear();
        inGroup_ = false;
        break;
      case PURCHASE:
        inPurchase_ = true;
        beforePurchase_ = committed_;
        break;
      case PURCHASED:
        inPurchase_ = false;
        ++purchasesReturned_;
        break;
    }
  }

  std::string buffer_;
  std::map<std::string, std::string> committed_;
  std::vector<std::pair<std::string, std::string>> pending_;
  bool inGroup_ = false;
  bool ready_ = false;
  bool inPurchase_ = false;
  std::map<std::string, std::string> beforePurchase_;
  int purchasesReturned_ = 0;
};

// An int as the reports carry it ("i<n>"), or 0 when absent or of the other kind.
int StoredInt(const std::map<std::string, std::string>& m, const char* key) {
  const auto it = m.find(key);
  return it != m.end() && it->second.size() > 1 && it->second[0] == 'i'
             ? std::stoi(it->second.substr(1))
             : 0;
}

// Empty when the store holds a purchase whole or not at all: either the coins and the characters
// are as they were before it, or exactly one character more is unlocked and exactly its price is
// gone. Otherwise what is wrong.
std::string PurchaseWholeOrNone(const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& stored) {
  const int paid = StoredInt(before, StoredKeys::COIN) - StoredInt(stored, StoredKeys::COIN);
  std::vector<int> unlocked;
  for (int k = 1; k < SkinController::MAX_SKIN; ++k) {
    const char* key = StoredKeys::CHARACTER_UNLOCKED[k];
    if (StoredInt(stored, key) > 0 && StoredInt(before, key) <= 0) unlocked.push_back(k);
  }
  if (paid == 0 && unlocked.empty()) return {};
  if (unlocked.size() == 1 && paid == SkinController::PRICES[unlocked[0]]) return {};
  std::string out = std::to_string(paid) + " coins paid, characters unlocked:";
  for (int k : unlocked) out += " " + std::to_string(k);
  return out;
}

// Before a child starts: coins for every character and one still to buy, so that every child
// buys. Written with the game's own store, as a launch with those values would find them.
void LeaveSomethingToBuy(const std::string& folder) {
  auto store = SqliteStore::Open(folder);
  int all = 0;
  for (int k = 1; k < SkinController::MAX_SKIN; ++k) all += SkinController::PRICES[k];
  if (store->GetInt(StoredKeys::COIN, 0) < all) store->SetInt(StoredKeys::COIN, all);
  bool everyOne = true;
  for (int k = 1; k < SkinController::MAX_SKIN; ++k)
    everyOne = everyOne && store->GetInt(StoredKeys::CHARACTER_UNLOCKED[k], 0) > 0;
  if (everyOne)
    for (int k = 1; k < SkinController::MAX_SKIN; ++k)
      store->SetInt(StoredKeys::CHARACTER_UNLOCKED[k], 0);
}

std::map<std::string, std::string> Reopened(const std::string& folder) {
  std::map<std::string, std::string> out;
  auto store = SqliteStore::Open(folder);
  for (const StoredEntry& e : store->All()) out[e.key] = Encode(e.value);
  return out;
}

std::string Show(const std::map<std::string, std::string>& m) {
  std::string out;
  for (const auto& [k, v] : m) out += k + "=" + v + " ";
  return out;
}

class KillLoopTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(KillLoopTest, TheReopenedStoreHoldsWhatWasReportedStored) {
  constexpr int KILLS = 15;
  std::mt19937 random(GetParam());
  FixtureData data;
  TempDir prefs;
  Model model;
  for (int round = 0; round < KILLS; ++round) {
    LeaveSomethingToBuy(prefs.str());
    model.SetCommitted(Reopened(prefs.str()));
    // Every third kill lands right after one of the purchase's four reports, each in turn, so
    // each seed kills at every one of them: in a group, its start, the two sets and its end;
    // outside one, each set and its return.
    const int purchaseKill =
        round % 3 == 2 ? static_cast<int>((static_cast<unsigned>(round / 3) + GetParam()) % 4) + 1
                       : 0;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      PlaySession(prefs.str(), data.str(), fds[1], purchaseKill);
    }
    close(fds[1]);
    model.Restart();
    // One kill in four lands anywhere in the start-up; the others while the session plays.
    const bool duringStartUp = random() % 4 == 0;
    const auto delay = std::chrono::milliseconds(
        std::uniform_int_distribution<int>(0, duringStartUp ? 300 : 400)(random));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A kill at a purchase's report is the child's own; the parent only waits for it.
    bool armed = duringStartUp || purchaseKill != 0;
    if (duringStartUp && purchaseKill == 0) deadline = std::chrono::steady_clock::now() + delay;
    char chunk[4096];
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) break;
      pollfd ready{fds[0], POLLIN, 0};
      const int wait = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
      if (poll(&ready, 1, wait > 0 ? wait : 0) <= 0) continue;
      const ssize_t n = read(fds[0], chunk, sizeof chunk);
      if (n <= 0) break;  // the child ended by itself
      model.Feed(chunk, static_cast<size_t>(n));
      if (!armed && model.ready()) {
        armed = true;
        deadline = std::chrono::steady_clock::now() + delay;
      }
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "kill " << round << ": the child ended by itself, status " << status;
    // Everything the child wrote before it died is in the pipe.
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
      model.Feed(chunk, static_cast<size_t>(n));
    close(fds[0]);

    const auto stored = Reopened(prefs.str());
    const auto committed = model.committed();
    const auto withPending = model.withPending();
    EXPECT_TRUE(stored == committed || stored == withPending)
        << "kill " << round << "\n stored:    " << Show(stored)
        << "\n committed: " << Show(committed) << "\n in flight: " << Show(withPending);
    if (purchaseKill != 0) {
      EXPECT_TRUE(model.inPurchase()) << "kill " << round << ": the child did not die at report "
                                      << purchaseKill << " of a purchase";
    }
    if (model.inPurchase()) {
      const std::string wrong = PurchaseWholeOrNone(model.beforePurchase(), stored);
      EXPECT_EQ(wrong, "") << "kill " << round << " inside a purchase"
                           << "\n before it: " << Show(model.beforePurchase())
                           << "\n stored:    " << Show(stored);
    }
    for (const auto& entry : fs::directory_iterator(prefs.path()))
      EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos)
          << entry.path().filename();
    if (HasFailure()) return;
    // The next child starts from what the store holds.
    model.SetCommitted(stored);
  }
  // The session got far enough to write what a run writes, and to buy.
  const auto last = model.committed();
  EXPECT_TRUE(last.count("Mute") == 1 && last.count("ALREADYSAVEDLANG") == 1) << Show(last);
  EXPECT_GT(model.purchasesReturned(), 0);
}

// Four seeds of fifteen kills each: 60 kills, run side by side by the test runner.
INSTANTIATE_TEST_SUITE_P(Seeds, KillLoopTest, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace upward::test
