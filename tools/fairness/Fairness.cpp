/*
 * Replays a stage's recorded jump taps and measures how much timing error they bear: how many
 * frames each tap can move, and how often the climb still clears when the taps are shifted by
 * random noise. Taps read from a recording go through one prepared stage, which plays every
 * variation, and the results gather in a PhaseFigures. Those figures pass to and from JSON, are
 * merged into a stage table, and are condensed there into summaries of consecutive stages.
 * Separately, a process pool runs numbered jobs in forked children and brings their JSON results
 * back by job index.
 */
#include "Fairness.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <sstream>

#include "Noise.h"
#include "app/StageTest.h"
#include "platform/InputScript.h"

namespace upward::fairness {

namespace {

constexpr double FRAME = 1.0 / 30.0;

}  // namespace

// Both the single replay and the full measurement build their settings here, so the same seed and
// time limit apply to each.
StageTestConfig MeasureConfig(const std::string& dataDir, int stage, int phase, unsigned seed,
                              double timeLimit) {
  StageTestConfig config;
  config.dataDir = dataDir;
  config.stage = stage;
  config.phase = phase;
  config.seed = seed;
  config.timeLimit = timeLimit;
  return config;
}

// One replay from a fresh stage. A run that ends in an error counts as not clearing, and the taps
// are put in time order first, so callers may pass them unsorted.
bool Clears(const std::string& dataDir, int stage, int phase, const std::vector<double>& taps,
            const Settings& settings) {
  StageTestConfig config =
      MeasureConfig(dataDir, stage, phase, settings.gameSeed, settings.timeLimit);
  config.taps = taps;
  std::sort(config.taps.begin(), config.taps.end());
  const StageTestResult r = RunStageTest(config);
  return r.error.empty() && r.cleared;
}

// An absent file and a script that fails to parse both give nullopt, which keeps them apart from a
// valid recording that holds no taps.
std::optional<std::vector<double>> RecordingTaps(const std::string& dataDir, int stage, int phase) {
  std::ifstream in(dataDir + "/" + RecordingPathOf(stage, phase), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  const ParsedScript script = ParseInputScript(text.str());
  if (!script.ok()) return std::nullopt;
  return JumpTapsOf(script.events);
}

// Works in stages that can each end the measurement: the unshifted replay, the noisy trials, then
// the window of each tap, with a second noise level last. After an early return, the fields of
// later stages keep their defaults.
PhaseFigures Measure(const std::string& dataDir, int stage, int phase,
                     const std::vector<double>& taps, const Settings& settings) {
  PhaseFigures f;
  f.stage = stage;
  f.phase = phase;
  f.recorded = true;
  // The stage is brought to the moment of control once; every climb below plays from there.
  PreparedStage prepared(
      MeasureConfig(dataDir, stage, phase, settings.gameSeed, settings.timeLimit));
  // Takes the taps by value because a shifted tap can pass its neighbour: sorting the copy leaves
  // the caller's order, and so its indices, intact.
  auto clears = [&](std::vector<double> played) {
    std::sort(played.begin(), played.end());
    const StageTestResult r = prepared.Play(played);
    return r.error.empty() && r.cleared;
  };
  f.clears = clears(taps);
  if (!f.clears) return f;
  // The noisy trials first: they are the cheaper way to find an unfair recording.
  f.trials = settings.trials;
  for (int t = 0; t < settings.trials; ++t) {
    // The seed depends only on stage, phase and trial, so a repeated measurement draws the same
    // noise. Stage 2, phase 1, trial 3 gives 2000006 + 7919 + 3 = 2007928.
    Noise noise(static_cast<std::uint64_t>(stage) * 1000003ull +
                static_cast<std::uint64_t>(phase) * 7919ull + static_cast<std::uint64_t>(t));
    std::vector<double> shifted;
    for (double tap : taps) {
      const double moved = tap + settings.sigma * noise.Gaussian();
      // A tap given before the player has control is lost, as in the game.
      if (moved >= 0.0) shifted.push_back(moved);
    }
    if (clears(shifted)) ++f.noisyClears;
    // Gives up once clearing all remaining trials could not reach the goal. With 20 trials and 18
    // required, 2 clears after the fifth trial can reach at most 2 + 15 = 17.
    if (settings.requiredClears > 0 &&
        f.noisyClears + (settings.trials - t - 1) < settings.requiredClears) {
      f.belowGoal = true;
      return f;
    }
    // Leaves the loop rather than the method, since the windows still have to be measured.
    if (settings.stopAtGoal && !settings.countEveryTrial && settings.requiredClears > 0 &&
        f.noisyClears >= settings.requiredClears)
      break;
  }
  // The widest window the search can report: a reach of 6 frames each way gives 13. It is the
  // starting value for the minimum taken over the taps.
  const int cap = 2 * settings.maxReach + 1;
  f.tightestWindow = cap;
  f.tightestReach = settings.maxReach;
  for (size_t i = 0; i < taps.size(); ++i) {
    // Index 0 counts frames earlier, index 1 frames later. Only tap i moves; the others stay at
    // their recorded times.
    int reach[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
      const int dir = side == 0 ? -1 : 1;
      for (int d = 1; d <= settings.maxReach; ++d) {
        // With a window of 5 and a reach of 2 required, the earlier side may stop at 4 frames (1 +
        // 4 + 0 = 5). The later side then needs only its own 2, as the window is already wide
        // enough.
        if (settings.stopAtGoal && settings.requiredWindow > 0 &&
            1 + reach[0] + reach[1] >= settings.requiredWindow &&
            reach[side] >= settings.requiredReach)
          break;
        // Without a window goal, the reach on this side alone decides when to stop.
        if (settings.stopAtGoal && settings.requiredWindow <= 0 && settings.requiredReach > 0 &&
            reach[side] >= settings.requiredReach)
          break;
        // Each try starts again from the recorded taps, so offsets do not add up. The first miss
        // ends the side, which makes the reach an unbroken run of frames: a clear beyond a gap is
        // not counted.
        std::vector<double> moved = taps;
        moved[i] += dir * d * FRAME;
        // A tap before play starts is no tap a person can give.
        if (moved[i] < 0.0 || !clears(moved)) break;
        ++reach[side];
      }
    }
    // The 1 is the recorded position itself: 3 frames earlier and 2 later make a window of 6.
    const int width = 1 + reach[0] + reach[1];
    f.windows.push_back(width);
    f.earlier.push_back(reach[0]);
    f.later.push_back(reach[1]);
    f.tightestWindow = std::min(f.tightestWindow, width);
    f.tightestReach = std::min({f.tightestReach, reach[0], reach[1]});
    // The first tap short of a goal ends the measurement, so the window lists then stop at that
    // tap. Goals of zero never trigger this.
    if (width < settings.requiredWindow || reach[0] < settings.requiredReach ||
        reach[1] < settings.requiredReach) {
      f.belowGoal = true;
      return f;
    }
  }
  // With no taps the loop never lowered the starting values; the window stays at its cap while the
  // reach is reported as 0.
  if (taps.empty()) f.tightestReach = 0;
  // This pass informs only: it does not touch belowGoal, and a run that stops at its goals skips
  // it unless every trial is to be counted.
  if (settings.wideSigma > 0.0 && (!settings.stopAtGoal || settings.countEveryTrial)) {
    f.wideTrials = settings.trials;
    for (int t = 0; t < settings.trials; ++t) {
      // The added constant gives a trial a different seed here than in the first pass, so its
      // noise is not just the same draw scaled up.
      Noise noise(static_cast<std::uint64_t>(stage) * 1000003ull +
                  static_cast<std::uint64_t>(phase) * 7919ull + static_cast<std::uint64_t>(t) +
                  0x5EED0000ull);
      std::vector<double> shifted;
      for (double tap : taps) {
        const double moved = tap + settings.wideSigma * noise.Gaussian();
        if (moved >= 0.0) shifted.push_back(moved);
      }
      if (clears(shifted)) ++f.wideNoisyClears;
    }
  }
  return f;
}

// Without a readable recording only stage and phase are filled in.
PhaseFigures MeasureRecording(const std::string& dataDir, int stage, int phase,
                              const Settings& settings) {
  const auto taps = RecordingTaps(dataDir, stage, phase);
  if (!taps) {
    PhaseFigures f;
    f.stage = stage;
    f.phase = phase;
    return f;
  }
  return Measure(dataDir, stage, phase, *taps, settings);
}

// The windows are left out because FromJson rebuilds them from earlier and later. belowGoal is not
// carried over either.
nlohmann::json ToJson(const PhaseFigures& f) {
  return {{"stage", f.stage},
          {"phase", f.phase},
          {"recorded", f.recorded},
          {"clears", f.clears},
          {"earlier", f.earlier},
          {"later", f.later},
          {"tightestWindow", f.tightestWindow},
          {"tightestReach", f.tightestReach},
          {"noisyClears", f.noisyClears},
          {"trials", f.trials},
          {"noisyClears60", f.wideNoisyClears},
          {"trials60", f.wideTrials}};
}

// Anything but an object gives default figures, and a missing key gives zero or false. A scalar
// key of an incompatible type makes value() throw.
PhaseFigures FromJson(const nlohmann::json& j) {
  PhaseFigures f;
  if (!j.is_object()) return f;
  f.stage = j.value("stage", 0);
  f.phase = j.value("phase", 0);
  f.recorded = j.value("recorded", false);
  f.clears = j.value("clears", false);
  auto ints = [&](const char* key, std::vector<int>& out) {
    if (j.contains(key) && j[key].is_array())
      for (const auto& v : j[key])
        if (v.is_number_integer()) out.push_back(v.get<int>());
  };
  ints("earlier", f.earlier);
  ints("later", f.later);
  // Lists of unequal length cannot be paired by tap, so windows stays empty. Earlier {3, 1} with
  // later {2, 4} gives {6, 6}.
  if (f.earlier.size() == f.later.size())
    for (size_t i = 0; i < f.earlier.size(); ++i)
      f.windows.push_back(1 + f.earlier[i] + f.later[i]);
  f.tightestWindow = j.value("tightestWindow", 0);
  f.tightestReach = j.value("tightestReach", 0);
  f.noisyClears = j.value("noisyClears", 0);
  f.trials = j.value("trials", 0);
  f.wideNoisyClears = j.value("noisyClears60", 0);
  f.wideTrials = j.value("trials60", 0);
  return f;
}

namespace {

// Sorts its own copy. An even count averages the middle two, so {9, 2, 7, 4} gives 5.5; an empty
// list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

double Rounded(double v, double unit) { return std::round(v / unit) * unit; }

}  // namespace

// Reduces phases to stages first, then stages to groups numbered from 1. groupSize must be
// positive, or the group loop would not advance.
nlohmann::json GroupSummary(const std::vector<PhaseFigures>& figures, int groupSize) {
  struct Stage {
    int tightest = 0, reach = 0;
    double lowRate = 1.0, rateSum = 0.0, wideSum = 0.0;
    int phases = 0, widePhases = 0;
    bool seen = false;
  };
  std::map<int, Stage> stages;
  for (const PhaseFigures& f : figures) {
    Stage& s = stages[f.stage];
    // A phase that does not clear counts as having no window at all, whatever numbers it holds.
    const int w = f.clears ? f.tightestWindow : 0;
    const int r = f.clears ? f.tightestReach : 0;
    // The first phase has to set the value outright, as a minimum with the initial 0 would stay 0.
    s.tightest = s.seen ? std::min(s.tightest, w) : w;
    s.reach = s.seen ? std::min(s.reach, r) : r;
    s.lowRate = std::min(s.lowRate, f.clearRate());
    s.rateSum += f.clearRate();
    ++s.phases;
    if (f.wideTrials > 0) {
      s.wideSum += f.wideClearRate();
      ++s.widePhases;
    }
    s.seen = true;
  }
  nlohmann::json groups = nlohmann::json::array();
  if (stages.empty()) return groups;
  const int last = stages.rbegin()->first;
  // With a size of 10 and a last stage of 23, the groups are 1-10, 11-20 and 21-30; the label
  // names the full range even where stages are absent.
  for (int first = 1; first <= last; first += groupSize) {
    std::vector<double> windows, rates, wide;
    int minWindow = 0, minReach = 0;
    double lowRate = 1.0;
    bool any = false;
    for (auto it = stages.lower_bound(first); it != stages.end() && it->first < first + groupSize;
         ++it) {
      const Stage& s = it->second;
      windows.push_back(s.tightest);
      // Averaging within the stage first gives each stage equal weight in the median, however many
      // phases it has.
      rates.push_back(s.rateSum / s.phases);
      if (s.widePhases > 0) wide.push_back(s.wideSum / s.widePhases);
      minWindow = any ? std::min(minWindow, s.tightest) : s.tightest;
      minReach = any ? std::min(minReach, s.reach) : s.reach;
      lowRate = std::min(lowRate, s.lowRate);
      any = true;
    }
    if (!any) continue;
    nlohmann::json g = {
        {"stages", std::to_string(first) + "-" + std::to_string(first + groupSize - 1)},
        {"minWindow", minWindow},
        {"medianWindow", Median(windows)},
        {"minReach", minReach},
        {"minClearRate", Rounded(lowRate, 0.001)},
        {"medianClearRate", Rounded(Median(rates), 0.001)}};
    if (!wide.empty()) g["medianClearRate60"] = Rounded(Median(wide), 0.001);
    groups.push_back(std::move(g));
  }
  return groups;
}

// Returns -1 when the template is missing or malformed, so that 0 can mean a stage with no
// elements. Children named Finish are not counted.
int ElementCount(const std::string& dataDir, int stage) {
  std::ifstream in(dataDir + "/Prefabs/Stages/Stage" + std::to_string(stage) + ".json");
  const nlohmann::json t = nlohmann::json::parse(in, nullptr, false);
  if (!t.is_object() || !t.contains("children") || !t["children"].is_array()) return -1;
  int n = 0;
  for (const auto& c : t["children"])
    if (c.is_object() && c.value("name", "") != "Finish") ++n;
  return n;
}

// False has two meanings: the table has no stages array and is left untouched, or some figure
// found no matching line while the rest were still merged.
bool MergeIntoTable(nlohmann::json& table, const std::vector<PhaseFigures>& figures) {
  if (!table.is_object() || !table.contains("stages") || !table["stages"].is_array()) return false;
  bool all = true;
  for (const PhaseFigures& f : figures) {
    nlohmann::json* line = nullptr;
    for (auto& e : table["stages"])
      if (e.is_object() && e.value("stage", 0) == f.stage && e.contains("phases"))
        for (auto& p : e["phases"])
          if (p.is_object() && p.value("phase", -1) == f.phase) line = &p;
    if (line == nullptr) {
      all = false;
      continue;
    }
    nlohmann::json j = ToJson(f);
    // Only the measured keys are overwritten, so other data on the line, such as playTime,
    // survives.
    for (const char* key : {"clears", "earlier", "later", "tightestWindow", "tightestReach",
                            "noisyClears", "trials", "noisyClears60", "trials60"})
      (*line)[key] = j[key];
  }
  // The groups are rebuilt from the whole table, not just from the figures passed in, so stages
  // measured earlier still count.
  std::vector<PhaseFigures> held;
  for (const auto& e : table["stages"]) {
    if (!e.is_object() || !e.contains("phases")) continue;
    for (const auto& p : e["phases"]) {
      if (!p.is_object() || !p.contains("tightestWindow")) continue;
      PhaseFigures f = FromJson(p);
      f.stage = e.value("stage", 0);
      // Figures the generator measured while solving are of a recording that clears.
      f.recorded = true;
      f.clears = p.value("clears", true);
      held.push_back(f);
    }
  }
  nlohmann::json groups = GroupSummary(held);
  // What the generator wrote of each stage: its elements and its climbs' lengths.
  for (auto& g : groups) {
    // Recovers the range from the label GroupSummary wrote: "11-20" gives 11 and 20.
    int first = 0, last = 0;
    if (std::sscanf(g.value("stages", "").c_str(), "%d-%d", &first, &last) != 2) continue;
    std::vector<double> elements, times;
    for (const auto& e : table["stages"]) {
      if (!e.is_object()) continue;
      const int n = e.value("stage", 0);
      if (n < first || n > last) continue;
      if (e.contains("elements") && e["elements"].is_number()) elements.push_back(e["elements"]);
      double sum = 0.0;
      int count = 0;
      if (e.contains("phases") && e["phases"].is_array())
        for (const auto& p : e["phases"])
          if (p.is_object() && p.contains("playTime") && p["playTime"].is_number()) {
            sum += p["playTime"].get<double>();
            ++count;
          }
      // One mean per stage, so the group's figure is a median over stages rather than over single
      // climbs.
      if (count > 0) times.push_back(sum / count);
    }
    if (!elements.empty()) g["medianElements"] = Median(elements);
    if (!times.empty()) g["medianClimbSeconds"] = Rounded(Median(times), 0.01);
  }
  table["groups"] = std::move(groups);
  return all;
}

// Results land at their job's index whichever worker ran it; a job that delivered no line leaves a
// null value. The work runs in a child process, so only its returned JSON reaches the caller, not
// changes it makes to memory.
std::vector<nlohmann::json> RunInProcesses(int count, int workers,
                                           const std::function<nlohmann::json(int)>& work) {
  std::vector<nlohmann::json> out(static_cast<size_t>(std::max(count, 0)));
  // No more workers than jobs, and at least one: 8 workers for 3 jobs become 3. The inner max
  // keeps the upper bound from falling below 1.
  workers = std::clamp(workers, 1, std::max(count, 1));
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  std::vector<std::string> files;
  std::vector<pid_t> pids;
  // Jobs are handed out one at a time from a counter the workers share, so that a few slow jobs
  // do not leave one worker with all of them.
  void* shared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  // The mapping is shared across fork, so all children advance the same counter. Without it, jobs
  // are split by a fixed stride.
  std::atomic<int>* next = shared != MAP_FAILED ? new (shared) std::atomic<int>(0) : nullptr;
  for (int w = 0; w < workers; ++w) {
    std::string pattern = (tmp / "upward-fair-XXXXXX").string();
    // mkstemp writes the chosen name over the pattern, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) continue;
    close(fd);
    files.emplace_back(name.data());
    // Empties the output buffers before forking; otherwise the child would hold a copy of
    // unwritten text that could appear twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      std::ofstream file(files.back(), std::ios::trunc);
      if (next != nullptr) {
        // fetch_add returns the value before the increment, so no two workers get the same job.
        // Each result is one line, flushed at once, so finished jobs remain readable if the worker
        // dies later.
        for (int i = next->fetch_add(1); i < count; i = next->fetch_add(1))
          file << i << '\t' << work(i).dump() << '\n' << std::flush;
      } else {
        // Worker 1 of 3 with 8 jobs takes 1, 4 and 7.
        for (int i = w; i < count; i += workers)
          file << i << '\t' << work(i).dump() << '\n' << std::flush;
      }
      // Ends the child without running exit handlers or destructors inherited from the parent. The
      // stream's destructor is skipped too, which is why each line is flushed above.
      std::_Exit(file ? 0 : 1);
    }
    pids.push_back(pid);
  }
  // Every child must finish before the files are read. A failed fork left -1 in the list, and
  // waiting on that would mean any child.
  for (pid_t pid : pids) {
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
  }
  if (shared != MAP_FAILED) munmap(shared, sizeof(std::atomic<int>));
  for (const std::string& path : files) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const int i = std::atoi(line.substr(0, tab).c_str());
      if (i < 0 || i >= count) continue;
      // Parsing without exceptions turns a truncated line into a discarded value instead of ending
      // the collection.
      out[static_cast<size_t>(i)] = nlohmann::json::parse(line.substr(tab + 1), nullptr, false);
    }
    std::filesystem::remove(path, ec);
  }
  return out;
}

}  // namespace upward::fairness
