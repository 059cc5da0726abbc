// upward_stagegen: writes the 200 stage templates from the pattern library, finds a winning
// recording for each at each of the four phases on a model sampled from the real game, proves
// it and measures its fairness through the game, and writes the recordings and the difficulty
// table. Its output is committed; the build only copies it.
//
//   upward_stagegen --data BUILD_DATA_DIR --content CONTENT_DIR [--stages A-B] [--jobs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "Fairness.h"

#include "StageProof.h"

using namespace upward::stagegen;

int main(int argc, char** argv) {
  std::string data, content;
  int first = 1, last = kStageCount;
  int jobs = static_cast<int>(std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (a == "--content" && i + 1 < argc) {
      content = argv[++i];
    } else if (a == "--jobs" && i + 1 < argc) {
      jobs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--stages" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d-%d", &first, &last) != 2 || first < 1 || last > kStageCount ||
          first > last) {
        std::fprintf(stderr, "upward_stagegen: --stages needs A-B within 1-%d\n", kStageCount);
        return 2;
      }
    } else {
      std::fprintf(stderr,
                   "usage: upward_stagegen --data BUILD_DATA_DIR --content CONTENT_DIR [--stages "
                   "A-B] [--jobs N]\n");
      return 2;
    }
  }
  if (data.empty() || content.empty()) {
    std::fprintf(stderr,
                 "usage: upward_stagegen --data BUILD_DATA_DIR --content CONTENT_DIR [--stages "
                 "A-B] [--jobs N]\n");
    return 2;
  }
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

  // Lines of stages outside the range stay as the table had them.
  std::map<int, nlohmann::json> entries;
  const std::string tablePath = content + "/Recordings/difficulty.json";
  if (const auto old = ReadText(tablePath)) {
    const nlohmann::json j = nlohmann::json::parse(*old, nullptr, false);
    if (!j.is_discarded() && j.contains("stages"))
      for (const auto& e : j["stages"]) entries[e.value("stage", 0)] = e;
  }
  const SolveContext context = RealGameContext(data, *shape, *setup, false);
  const auto start = std::chrono::steady_clock::now();
  // Each stage is solved in a process of its own: it writes only its own files.
  const std::vector<nlohmann::json> results =
      upward::fairness::RunInProcesses(last - first + 1, jobs, [&](int i) -> nlohmann::json {
        const int n = first + i;
        const StageSolution s = SolveStage(n, context);
        if (!s.solved) return {{"stage", n}, {"problem", s.problem}};
        const std::string name = "Stage" + std::to_string(n);
        const std::string templ = StageTemplateText(s.design);
        bool written = WriteText(content + "/Prefabs/Stages/" + name + ".json", templ) &&
                       WriteText(data + "/Prefabs/Stages/" + name + ".json", templ);
        for (int k = 0; k < kPhases; ++k) {
          const std::string rec = RecordingText(s, k);
          const std::string file = name + ".p" + std::to_string(k) + ".txt";
          written = written && WriteText(content + "/Recordings/" + file, rec) &&
                    WriteText(data + "/Recordings/" + file, rec);
        }
        if (!written) return {{"stage", n}, {"problem", "cannot write its files"}};
        return {{"stage", n}, {"entry", DifficultyEntry(s)}};
      });
  int failed = 0;
  for (int i = 0; i < static_cast<int>(results.size()); ++i) {
    const nlohmann::json& r = results[static_cast<size_t>(i)];
    const int n = first + i;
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
    std::printf("%s\n", e["idea"].get<std::string>().c_str());
  }
  std::vector<nlohmann::json> list;
  for (const auto& [n, e] : entries) list.push_back(e);
  if (!WriteText(tablePath, DifficultyTable(list).dump(1) + "\n")) {
    std::fprintf(stderr, "cannot write %s\n", tablePath.c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d stages in %.1f s, %d without a recording\n", last - first + 1 - failed, seconds,
              failed);
  return failed == 0 ? 0 : 1;
}
