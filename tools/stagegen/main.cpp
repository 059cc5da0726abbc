// upward_stagegen: writes the 200 stage templates from the pattern library, finds a winning
// recording for each on the model, proves it on the real game, and writes the recordings and the
// difficulty table. Its output is committed; the build only copies it.
//
//   upward_stagegen --data BUILD_DATA_DIR --content CONTENT_DIR [--stages A-B]
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "StageProof.h"

using namespace upward::stagegen;

int main(int argc, char** argv) {
  std::string data, content;
  int first = 1, last = kStageCount;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (a == "--content" && i + 1 < argc) {
      content = argv[++i];
    } else if (a == "--stages" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d-%d", &first, &last) != 2 || first < 1 || last > kStageCount ||
          first > last) {
        std::fprintf(stderr, "upward_stagegen: --stages needs A-B within 1-%d\n", kStageCount);
        return 2;
      }
    } else {
      std::fprintf(
          stderr,
          "usage: upward_stagegen --data BUILD_DATA_DIR --content CONTENT_DIR [--stages A-B]\n");
      return 2;
    }
  }
  if (data.empty() || content.empty()) {
    std::fprintf(
        stderr,
        "usage: upward_stagegen --data BUILD_DATA_DIR --content CONTENT_DIR [--stages A-B]\n");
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
  const SolveContext context = RealGameContext(data, *shape, *setup);
  int failed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int n = first; n <= last; ++n) {
    const StageSolution s = SolveStage(n, context);
    if (!s.solved) {
      std::fprintf(stderr, "stage %d: %s\n", n, s.problem.c_str());
      ++failed;
      continue;
    }
    const std::string templ = StageTemplateText(s.design);
    const std::string rec = RecordingText(s);
    const std::string name = "Stage" + std::to_string(n);
    if (!WriteText(content + "/Prefabs/Stages/" + name + ".json", templ) ||
        !WriteText(content + "/Recordings/" + name + ".p0.txt", rec) ||
        !WriteText(data + "/Prefabs/Stages/" + name + ".json", templ) ||
        !WriteText(data + "/Recordings/" + name + ".p0.txt", rec)) {
      std::fprintf(stderr, "stage %d: cannot write its files\n", n);
      return 1;
    }
    entries[n] = DifficultyEntry(s);
    std::printf("stage %3d  design %2d  slack %.0f  taps %3zu  play %5.2f s  tightest %.3f s  %s\n",
                n, s.attempt, s.marginFrames, s.tapFrames.size(), s.playTime, s.tightestWindow,
                s.design.idea.c_str());
    std::fflush(stdout);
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
