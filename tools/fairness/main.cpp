// upward_fairness: plays every recording of the chosen stages through the real game, headless,
// and reports each tap's timing window and the clear rate under a person's timing noise, per
// stage and phase, with the smallest and median tightest window per group of 20 stages.
//
//   upward_fairness --data DATA_DIR [--stages A-B] [--phases A-B] [--trials N] [--sigma S]
//                   [--jobs N] [--out FILE] [--table DIFFICULTY_JSON] [--seeds A-B|none]
//                   [--reactive-only]
//
// With --table, the figures are written into the stage generator's difficulty table, per stage
// and phase, with its summary per group of 20 stages. The stages that hold a gun firing at random
// are also played by a player who reacts to the screen 250 ms late (Reactive.h), --trials noisy
// climbs for each seed of the game's random engine in --seeds A-B (2-11, none: --seeds none);
// --reactive-only measures that alone.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "Fairness.h"
#include "Reactive.h"
#include "app/StageTest.h"

using namespace upward::fairness;

namespace {

const char* USAGE =
    "usage: upward_fairness --data DATA_DIR [--stages A-B] [--phases A-B] [--trials N] "
    "[--sigma S] [--jobs N] [--out FILE] [--table DIFFICULTY_JSON] [--seeds A-B|none] "
    "[--reactive-only]\n";

// Takes only the form "A-B" with both ends inside lo..hi: "5-10" sets a to 5 and b to 10, while a
// lone "7" converts one number and fails. Text after the second number is ignored. On failure a
// and b may already be overwritten, so callers must stop rather than go on with them.
bool Range(const char* text, int lo, int hi, int& a, int& b) {
  return std::sscanf(text, "%d-%d", &a, &b) == 2 && a >= lo && b <= hi && a <= b;
}

}  // namespace

// Returns 2 for a bad command line and 1 when the output or the table cannot be completed. Stages
// that fail to clear are only reported and still give 0, so a script has to read the figures to
// notice them.
int main(int argc, char** argv) {
  std::string data, outPath, tablePath;
  int first = 1, last = 200, phase0 = 0, phase1 = upward::PHASE_COUNT - 1;
  int jobs = static_cast<int>(std::thread::hardware_concurrency());
  Settings settings;
  ReactiveSettings reactive;
  // Ten seeds other than the one the recordings are made with.
  reactive.seeds = OtherSeeds();
  bool reactiveOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Options that take a value also require this, so one left without its value at the end of the
    // line falls through to the usage message.
    const bool more = i + 1 < argc;
    if (a == "--data" && more) {
      data = argv[++i];
    } else if (a == "--out" && more) {
      outPath = argv[++i];
    } else if (a == "--table" && more) {
      tablePath = argv[++i];
    } else if (a == "--stages" && more) {
      if (!Range(argv[++i], 1, 200, first, last)) return std::fprintf(stderr, "%s", USAGE), 2;
    } else if (a == "--phases" && more) {
      if (!Range(argv[++i], 0, upward::PHASE_COUNT - 1, phase0, phase1)) return std::fprintf(stderr, "%s", USAGE), 2;
    } else if (a == "--trials" && more) {
      settings.trials = std::atoi(argv[++i]);
    } else if (a == "--sigma" && more) {
      settings.sigma = std::atof(argv[++i]);
    } else if (a == "--seeds" && more) {
      // Emptied first so that the given range replaces the default seeds instead of adding to
      // them. With "none" the list stays empty, which skips the reacting player below.
      reactive.seeds.clear();
      int s0 = 0, s1 = 0;
      if (std::string(argv[++i]) == "none") continue;
      // Reads the argument the line above already stepped to, so i must not advance again.
      // Negative seeds are refused before the cast to unsigned, and a range holds at most 1001
      // seeds.
      if (std::sscanf(argv[i], "%d-%d", &s0, &s1) != 2 || s0 < 0 || s1 < s0 || s1 - s0 > 1000)
        return std::fprintf(stderr, "%s", USAGE), 2;
      for (int s = s0; s <= s1; ++s) reactive.seeds.push_back(static_cast<unsigned>(s));
    } else if (a == "--reactive-only") {
      reactiveOnly = true;
    } else if (a == "--jobs" && more) {
      jobs = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "%s", USAGE);
      return 2;
    }
  }
  // Written as a negated comparison so that a NaN sigma is refused too; sigma < 0.0 would let it
  // through.
  if (data.empty() || settings.trials < 0 || !(settings.sigma >= 0.0)) {
    std::fprintf(stderr, "%s", USAGE);
    return 2;
  }
  if (reactiveOnly && reactive.seeds.empty()) return std::fprintf(stderr, "%s", USAGE), 2;
  // Both players share the trials, the noise and the recording's seed, so these replace the
  // defaults in ReactiveSettings.
  reactive.trials = settings.trials;
  reactive.sigma = settings.sigma;
  reactive.recordingSeed = settings.gameSeed;
  const int phases = phase1 - phase0 + 1;
  // Stage and phase are flattened into one job index, phases varying fastest. With --stages 3-4
  // and --phases 0-3 there are 8 jobs, and job 5 is stage 3 + 5 / 4 = 4, phase 0 + 5 % 4 = 1.
  const int count = (last - first + 1) * phases;
  auto start = std::chrono::steady_clock::now();
  std::vector<ReactiveFigures> reacted;
  if (!reactive.seeds.empty()) {
    const std::vector<nlohmann::json> results = RunInProcesses(count, jobs, [&](int i) {
      return ToJson(MeasureReactive(data, first + i / phases, phase0 + i % phases, reactive));
    });
    int measured = 0, below = 0;
    for (const nlohmann::json& r : results) {
      const ReactiveFigures f = ReactiveFromJson(r);
      // Only stages with a random gun carry reacting figures; the others must not reach the
      // printout or the table.
      if (!f.randomTurret) continue;
      reacted.push_back(f);
      ++measured;
      std::printf("stage %3d p%-2d  reacting 250 ms late, clears per seed", f.stage, f.phase);
      for (int c : f.clears) std::printf(" %2d", c);
      std::printf(" of %d%s\n", f.trials, !f.recorded ? "  (recording fails)" : "");
      // Counts a stage phase once, however many of its seeds fall short. A failed recording counts
      // as well, and a rate of exactly 0.7 does not.
      if (!f.recorded || f.lowestRate() < 0.7) ++below;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "reacting: %d stage phases with a random gun, %zu seeds, in %.1f s on %d processes; %d "
        "below 70 %% in some seed\n",
        measured, reactive.seeds.size(), seconds, jobs, below);
    // Restarted so that the time printed at the end covers the recordings' pass alone.
    start = std::chrono::steady_clock::now();
  }
  // With --reactive-only this is empty, so the loop below adds nothing, and GroupSummary and
  // MergeIntoTable are handed an empty list.
  const std::vector<nlohmann::json> results =
      reactiveOnly ? std::vector<nlohmann::json>() : RunInProcesses(count, jobs, [&](int i) {
        return ToJson(MeasureRecording(data, first + i / phases, phase0 + i % phases, settings));
      });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::vector<PhaseFigures> figures;
  nlohmann::json stages = nlohmann::json::array();
  int unrecorded = 0, failing = 0;
  for (const nlohmann::json& r : results) {
    const PhaseFigures f = FromJson(r);
    figures.push_back(f);
    stages.push_back(r);
    // The two counts exclude each other: a phase without a recording is not also counted as not
    // cleared.
    if (!f.recorded)
      ++unrecorded;
    else if (!f.clears)
      ++failing;
    std::printf(
        "stage %3d p%-2d  %s  taps %2zu  tightest %2d  reach %d  noisy %2d/%d  at 60 ms %2d/%d\n",
        f.stage, f.phase,
        !f.recorded ? "no recording"
        : f.clears  ? "clears      "
                    : "FAILS       ",
        f.windows.size(), f.tightestWindow, f.tightestReach, f.noisyClears, f.trials,
        f.wideNoisyClears, f.wideTrials);
  }
  const nlohmann::json groups = GroupSummary(figures);
  // Every group must hold the keys read with [], since a const lookup of a missing key is
  // undefined. Only medianClearRate60 may be absent, and it then prints as 0.
  for (const auto& g : groups)
    std::printf(
        "stages %-8s  tightest window min %2d  median %4.1f frames  reach min %d  clear rate "
        "lowest %.3f  median %.3f  at 60 ms median %.3f\n",
        g["stages"].get<std::string>().c_str(), g["minWindow"].get<int>(),
        g["medianWindow"].get<double>(), g["minReach"].get<int>(),
        g["minClearRate"].get<double>(), g["medianClearRate"].get<double>(),
        g.value("medianClearRate60", 0.0));
  if (!reactiveOnly)
    std::printf(
        "%d stage phases in %.1f s on %d processes; %d without a recording, %d not cleared\n",
        count, seconds, jobs, unrecorded, failing);
  nlohmann::json reactedJson = nlohmann::json::array();
  for (const ReactiveFigures& f : reacted) reactedJson.push_back(ToJson(f));
  if (!outPath.empty()) {
    const nlohmann::json out = {{"settings",
                                 {{"maxReachFrames", settings.maxReach},
                                  {"trials", settings.trials},
                                  {"sigmaSeconds", settings.sigma},
                                  {"gameSeed", settings.gameSeed}}},
                                {"groups", groups},
                                {"stages", stages},
                                {"reacting", reactedJson}};
    std::ofstream file(outPath, std::ios::trunc);
    file << out.dump(1) << "\n";
    // A file that could not be opened also leaves the stream failed, so this check covers that
    // case too.
    if (!file) {
      std::fprintf(stderr, "upward_fairness: cannot write %s\n", outPath.c_str());
      return 1;
    }
  }
  // Comes after the output file, which therefore stays written even when the table cannot be
  // updated.
  if (!tablePath.empty()) {
    std::ifstream in(tablePath);
    // With exceptions turned off, a missing or malformed file gives a discarded value instead of
    // throwing; it is no object, so the element counts below are skipped.
    nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
    // Refreshes the element count of every stage listed in the table, not just the chosen ones. A
    // negative count leaves the entry as it was.
    if (table.is_object() && table.contains("stages") && table["stages"].is_array())
      for (auto& e : table["stages"])
        if (e.is_object() && e.contains("stage"))
          if (const int n = ElementCount(data, e.value("stage", 0)); n >= 0) e["elements"] = n;
    // Both merges change only the copy in memory, so when either fails the table on disk keeps its
    // old contents.
    if (!MergeIntoTable(table, figures) ||
        !MergeReactiveIntoTable(table, reacted, reactive.seeds)) {
      std::fprintf(stderr, "upward_fairness: %s has no line for some of the figures\n",
                   tablePath.c_str());
      return 1;
    }
    // Opening empties the table, so it has to wait until the old text is parsed and both merges
    // have succeeded.
    std::ofstream file(tablePath, std::ios::trunc);
    file << table.dump(1) << "\n";
    if (!file) {
      std::fprintf(stderr, "upward_fairness: cannot write %s\n", tablePath.c_str());
      return 1;
    }
  }
  return 0;
}
