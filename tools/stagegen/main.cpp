// upward_stagegen: writes the 200 stage templates from the pattern library, finds a winning
// recording for each at each of the sixteen phases on a model sampled from the real game, proves
// it on the game, measures it through the game against the fairness goals, and writes the
// recordings and the difficulty table. Its output is committed; the build only copies it. With
// --model-only the model alone judges fairness (faster, for trying a pattern), and the figures
// through the game are upward_fairness's to check; --draws FIRST-END tries those draws of each
// stage instead of 0-160; --compare N compares the first N draws that meet the goals for the one
// nearest the stage's band of clear rates (2, or 6 while the nearest is harder than the band or
// easier by more than 0.05); --same-draws solves each stage at the draw the difficulty table holds
// for it, and that one only (after a change that leaves the game's play as it was);
// --templates-only writes again the templates of the draws the difficulty table holds, without
// solving (after a change to how templates are written: the recordings and the table stay as they
// are); --patterns lists the patterns each stage is built from (at its committed draw when
// --content is given, else at its first).
//
//   upward_stagegen --data BUILD_DATA_DIR --content CONTENT_DIR [--stages A-B|N,M,...] [--jobs N]
//                   [--model-only] [--draws FIRST-END] [--compare N] [--explain N:DRAW]
//                   [--same-draws] [--templates-only] [--patterns]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Fairness.h"
#include "Reactive.h"

#include "StageProof.h"
#include "app/StageTest.h"

using namespace upward::stagegen;

namespace {

// Why one draw of a stage is or is not taken: per phase, the route the model finds, its figures
// on the model, and where the real game's climb first parts from the model's.
int Explain(const std::string& data, CharacterShape shape, PlaySetup setup, int n, int attempt) {
  const StageDesign design = DesignStage(n, attempt, NominalPace(n));
  const SolveContext context = RealGameContext(data, shape, setup, false);
  if (!context.write(design)) return std::fprintf(stderr, "cannot write the template\n"), 1;
  std::printf("stage %d draw %d: %s\n", n, attempt, design.idea.c_str());
  std::vector<int> every;
  for (int m = 1; m <= context.maxFrames; ++m) every.push_back(m);
  for (int phase = 0; phase < PHASES; ++phase) {
    double period = 0.0;
    const std::optional<Timeline> timeline = context.sample(design, phase, &period);
    if (!timeline) return std::fprintf(stderr, "cannot sample\n"), 1;
    const StageModel exact(design, *timeline, shape, setup, {});
    const ModelOutcome frantic = exact.Play(every, context.maxFrames);
    std::printf(" phase %d (period %.3f): frantic %s at frame %d in the model, %s in the game\n",
                phase, period, frantic.cleared ? "clears" : "dies", frantic.frames,
                context.prove(design, phase, every).first ? "clears" : "fails");
    for (int slack = 8; slack >= 0; --slack) {
      const StageModel model(design, *timeline, shape, setup,
                             {static_cast<float>(slack) / StageModel::FRAMES_PER_SECOND, 0.05f});
      const auto taps = model.Search(context.maxFrames, context.maxStatesPerFrame);
      if (!taps) continue;
      const ModelFigures f = ModelFairness(exact, *taps, context.maxFrames, n, phase);
      std::printf("  slack %d: %zu taps, model window %d, noisy %d/40; taps", slack, taps->size(),
                  f.tightest, f.noisyClears);
      for (size_t i = 0; i < taps->size(); ++i)
        std::printf(" %d(w%d)", (*taps)[i], i < f.windows.size() ? f.windows[i] : 0);
      std::printf("\n");
      std::vector<float> modelHeights, gameHeights;
      exact.Play(*taps, context.maxFrames, &modelHeights);
      upward::StageTestConfig config;
      config.dataDir = data;
      config.stage = n;
      config.phase = phase;
      config.taps = TapTimes(*taps);
      config.heights = &gameHeights;
      const upward::StageTestResult r = upward::RunStageTest(config);
      std::printf("  the game: %s at %.3f s\n",
                  r.cleared ? "cleared"
                  : r.died  ? "died"
                            : "stopped",
                  r.time);
      if (r.died) {
        std::printf("  the game's last heights:");
        for (size_t m = gameHeights.size() > 12 ? gameHeights.size() - 12 : 0;
             m < gameHeights.size(); ++m)
          std::printf(" %zu:%.3f", m + 1, gameHeights[m]);
        std::printf("\n");
      }
      for (size_t m = 0; m < std::min(modelHeights.size(), gameHeights.size()); ++m)
        if (std::fabs(modelHeights[m] - gameHeights[m]) > 0.01f) {
          std::printf("  heights part at frame %zu: model %.3f, game %.3f\n", m + 1,
                      modelHeights[m], gameHeights[m]);
          break;
        }
      break;
    }
  }
  return 0;
}

// Whether a player who sees the screen 250 ms late, as the fairness tool measures one, clears a
// stage with guns that fire at random at least as often as the noisy recordings must, for each of
// ten seeds other than the recordings' own, at every phase. Its recordings go into the data
// folder, where that player reads them; the solver has written the draw's template there.
bool ReactingPlayerClears(const std::string& data, const StageSolution& s) {
  const bool random =
      std::any_of(s.design.hazards.begin(), s.design.hazards.end(),
                  [](const Hazard& h) { return h.kind == Hazard::Kind::RandomTurret; });
  if (!random) return true;
  const std::string name = "Stage" + std::to_string(s.design.number);
  for (int k = 0; k < PHASES; ++k)
    if (!WriteText(data + "/Recordings/" + name + ".p" + std::to_string(k) + ".txt",
                   RecordingText(s, k)))
      return false;
  upward::fairness::ReactiveSettings settings;
  settings.seeds = upward::fairness::OtherSeeds();
  const int required = static_cast<int>(std::ceil(MIN_CLEAR_RATE * settings.trials - 1e-9));
  for (int k = 0; k < PHASES; ++k) {
    const upward::fairness::ReactiveFigures f =
        upward::fairness::MeasureReactive(data, s.design.number, k, settings);
    if (!f.recorded || f.clears.size() != settings.seeds.size()) return false;
    for (size_t i = 0; i < f.clears.size(); ++i)
      if (f.clears[i] < required) {
        if (std::getenv("UPWARD_STAGEGEN_VERBOSE") != nullptr)
          std::fprintf(stderr,
                       "stage %d draw %d: the reacting player clears %d/40 at phase %d, seed %u\n",
                       s.design.number, s.attempt, f.clears[i], k, settings.seeds[i]);
        return false;
      }
  }
  return true;
}

}  // namespace

namespace {

// The draw and pace the difficulty table holds for each stage, or nullopt (told) when the
// content folder holds no table.
std::optional<std::map<int, std::pair<int, float>>> CommittedDraws(const std::string& content) {
  const std::string tablePath = content + "/Recordings/difficulty.json";
  const auto text = ReadText(tablePath);
  const nlohmann::json table =
      text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!table.is_object() || !table.contains("stages") || !table["stages"].is_array()) {
    std::fprintf(stderr, "upward_stagegen: %s holds no stage table\n", tablePath.c_str());
    return std::nullopt;
  }
  std::map<int, std::pair<int, float>> draws;
  for (const auto& e : table["stages"])
    if (e.is_object() && e.value("stage", 0) > 0 && e.contains("design") &&
        e["design"].is_number_integer())
      draws[e["stage"].get<int>()] = {e["design"].get<int>(), PaceOf(e)};
  return draws;
}

// Writes each stage's template from the draw the difficulty table chose for it.
int RewriteTemplates(const std::string& data, const std::string& content,
                     const std::vector<int>& stages) {
  const auto committed = CommittedDraws(content);
  if (!committed) return 1;
  const std::map<int, std::pair<int, float>>& draws = *committed;
  int failed = 0;
  for (const int n : stages) {
    const auto draw = draws.find(n);
    if (draw == draws.end()) {
      std::fprintf(stderr, "stage %d: the table holds no draw for it\n", n);
      ++failed;
      continue;
    }
    const std::string file = "/Prefabs/Stages/Stage" + std::to_string(n) + ".json";
    const std::string templ =
        StageTemplateText(DesignStage(n, draw->second.first, draw->second.second));
    if (!WriteText(content + file, templ) || !WriteText(data + file, templ)) {
      std::fprintf(stderr, "stage %d: cannot write its template\n", n);
      ++failed;
    }
  }
  std::printf("%d stage templates written, %d failed\n", static_cast<int>(stages.size()) - failed,
              failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

constexpr const char* USAGE =
    "usage: upward_stagegen --data BUILD_DATA_DIR --content CONTENT_DIR [--stages A-B|N,M,...] "
    "[--jobs N] [--model-only] [--draws FIRST-END] [--compare N] [--explain N:DRAW] "
    "[--same-draws] [--templates-only] [--patterns]\n";

int main(int argc, char** argv) {
  std::string data, content;
  std::vector<int> stages;
  for (int n = 1; n <= upward::STAGE_COUNT; ++n) stages.push_back(n);
  int explainStage = 0, explainAttempt = 0;
  int firstDraw = 0, maxDraws = 0, compared = 0;
  bool measure = true, listPatterns = false, sameDraws = false, templatesOnly = false;
  int jobs = static_cast<int>(std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (a == "--content" && i + 1 < argc) {
      content = argv[++i];
    } else if (a == "--jobs" && i + 1 < argc) {
      jobs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--compare" && i + 1 < argc) {
      // How many draws that meet the goals are compared for the one nearest the stage's band.
      compared = std::atoi(argv[++i]);
      if (compared < 1) {
        std::fprintf(stderr, "upward_stagegen: --compare needs a count of draws\n");
        return 2;
      }
    } else if (a == "--same-draws") {
      sameDraws = true;
    } else if (a == "--patterns") {
      listPatterns = true;
    } else if (a == "--templates-only") {
      templatesOnly = true;
    } else if (a == "--model-only") {
      measure = false;
    } else if (a == "--draws" && i + 1 < argc) {
      // Where the draws of a stage begin and end: past the draws an earlier run tried in vain.
      if (std::sscanf(argv[++i], "%d-%d", &firstDraw, &maxDraws) != 2 || firstDraw < 0 ||
          maxDraws <= firstDraw) {
        std::fprintf(stderr, "upward_stagegen: --draws needs FIRST-END\n");
        return 2;
      }
    } else if (a == "--explain" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d:%d", &explainStage, &explainAttempt) != 2 ||
          explainStage < 1 || explainStage > upward::STAGE_COUNT || explainAttempt < 0) {
        std::fprintf(stderr, "upward_stagegen: --explain needs N:DRAW\n");
        return 2;
      }
    } else if (a == "--stages" && i + 1 < argc) {
      // A range A-B, or stages one by one: N,M,...
      const std::string list = argv[++i];
      stages.clear();
      size_t at = 0;
      while (at <= list.size()) {
        const size_t comma = std::min(list.find(',', at), list.size());
        int lo = 0, hi = 0;
        const std::string part = list.substr(at, comma - at);
        const int got = std::sscanf(part.c_str(), "%d-%d", &lo, &hi);
        if (got == 1) hi = lo;
        if (got < 1 || lo < 1 || hi > upward::STAGE_COUNT || lo > hi) {
          std::fprintf(stderr, "upward_stagegen: --stages needs A-B or N,M,... within 1-%d\n",
                       upward::STAGE_COUNT);
          return 2;
        }
        for (int n = lo; n <= hi; ++n) stages.push_back(n);
        at = comma + 1;
      }
    } else {
      std::fputs(USAGE, stderr);
      return 2;
    }
  }
  if (listPatterns) {
    // With a content folder, each stage's committed draw, which may hold a pattern fewer.
    std::map<int, std::pair<int, float>> draws;
    if (!content.empty()) {
      const auto committed = CommittedDraws(content);
      if (!committed) return 1;
      draws = *committed;
    }
    for (int n : stages) {
      std::printf("stage %3d:", n);
      const auto draw = draws.find(n);
      for (const std::string& name : StagePatterns(n, draw == draws.end() ? 0 : draw->second.first))
        std::printf(" %s", name.c_str());
      std::printf("%s\n", IsBreather(n) ? " (breather)" : "");
    }
    return 0;
  }
  if (data.empty() || content.empty()) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  if (templatesOnly) return RewriteTemplates(data, content, stages);
  std::string error;
  const auto shape = ReadCharacterShape(data, &error);
  if (!shape) {
    std::fprintf(stderr, "upward_stagegen: %s\n", error.c_str());
    return 1;
  }
  const auto setup = MeasurePlaySetup(data, &error);
  if (!setup) {
    std::fprintf(stderr, "upward_stagegen: %s\n", error.c_str());
    return 1;
  }
  std::printf(
      "character %.3f x %.3f, jump %.2f; play starts %d frames after the stage shows, at y %.4f\n",
      2 * shape->halfWidth, 2 * shape->halfHeight, shape->jumpVelocity,
      setup->framesShownBeforePlay, setup->startY);

  if (explainStage > 0) return Explain(data, *shape, *setup, explainStage, explainAttempt);

  // Lines of stages outside the range stay as the table had them.
  std::map<int, nlohmann::json> entries;
  const std::string tablePath = content + "/Recordings/difficulty.json";
  if (const auto old = ReadText(tablePath)) {
    const nlohmann::json j = nlohmann::json::parse(*old, nullptr, false);
    if (!j.is_discarded() && j.contains("stages"))
      for (const auto& e : j["stages"]) entries[e.value("stage", 0)] = e;
  }
  SolveContext context = RealGameContext(data, *shape, *setup, measure);
  if (measure)
    context.accept = [&data](const StageSolution& s) { return ReactingPlayerClears(data, s); };
  if (maxDraws > 0) {
    context.firstAttempt = firstDraw;
    context.maxAttempts = maxDraws;
  }
  if (compared > 0) context.drawsCompared = context.moreDrawsCompared = compared;
  const auto start = std::chrono::steady_clock::now();
  // Each stage is solved in a process of its own: it writes only its own files.
  const std::vector<nlohmann::json> results = upward::fairness::RunInProcesses(
      static_cast<int>(stages.size()), jobs, [&](int i) -> nlohmann::json {
        const int n = stages[static_cast<size_t>(i)];
        SolveContext own = context;
        if (sameDraws) {
          const auto it = entries.find(n);
          if (it == entries.end() || !it->second.contains("design"))
            return {{"stage", n}, {"problem", "the table holds no draw for it"}};
          own.firstAttempt = it->second["design"].get<int>();
          own.maxAttempts = own.firstAttempt + 1;
          own.fixedPace = PaceOf(it->second);
        }
        const StageSolution s = SolveStage(n, own);
        if (!s.solved) return {{"stage", n}, {"problem", s.problem}};
        const std::string name = "Stage" + std::to_string(n);
        const std::string templ = StageTemplateText(s.design);
        bool written = WriteText(content + "/Prefabs/Stages/" + name + ".json", templ) &&
                       WriteText(data + "/Prefabs/Stages/" + name + ".json", templ);
        for (int k = 0; k < PHASES; ++k) {
          const std::string rec = RecordingText(s, k);
          const std::string file = name + ".p" + std::to_string(k) + ".txt";
          written = written && WriteText(content + "/Recordings/" + file, rec) &&
                    WriteText(data + "/Recordings/" + file, rec);
        }
        if (!written) return {{"stage", n}, {"problem", "cannot write its files"}};
        return {{"stage", n},
                {"entry", DifficultyEntry(s)},
                {"rate", s.clearRate},
                {"rate60", s.clearRate60},
                {"dropped", s.problem}};
      });
  int failed = 0;
  for (int i = 0; i < static_cast<int>(results.size()); ++i) {
    const nlohmann::json& r = results[static_cast<size_t>(i)];
    const int n = stages[static_cast<size_t>(i)];
    if (!r.is_object() || !r.contains("entry")) {
      std::fprintf(stderr, "stage %d: %s\n", n,
                   r.is_object() ? r.value("problem", "failed").c_str() : "its process failed");
      ++failed;
      continue;
    }
    const nlohmann::json& e = r["entry"];
    entries[n] = e;
    std::printf("stage %3d  design %2d  period %.2f  ", n, e["design"].get<int>(),
                e["period"].get<double>());
    for (const auto& p : e["phases"])
      std::printf("p%d: %2d taps w%2d %2d/40  ", p["phase"].get<int>(), p["taps"].get<int>(),
                  p.value("modelWindow", 0), p.value("modelNoisyClears", 0));
    std::printf("clear rate %.3f, at 60 ms %.3f; %s; %s\n", r.value("rate", 0.0),
                r.value("rate60", 0.0), e["idea"].get<std::string>().c_str(),
                r.value("dropped", "").c_str());
  }
  std::vector<nlohmann::json> list;
  for (const auto& [n, e] : entries) list.push_back(e);
  if (!WriteText(tablePath, DifficultyTable(list).dump(1) + "\n")) {
    std::fprintf(stderr, "cannot write %s\n", tablePath.c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d stages in %.1f s, %d without a recording\n",
              static_cast<int>(stages.size()) - failed, seconds, failed);
  return failed == 0 ? 0 : 1;
}
