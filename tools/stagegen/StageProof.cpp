#include "StageProof.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/StageTest.h"

namespace upward::stagegen {

bool WriteText(const std::string& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  return static_cast<bool>(out);
}

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<CharacterShape> ReadCharacterShape(const std::string& dataDir, std::string* error) {
  const std::string path = dataDir + "/Prefabs/Players/Player1.json";
  const auto text = ReadText(path);
  if (!text) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.contains("components")) {
    if (error) *error = path + ": not a template";
    return std::nullopt;
  }
  CharacterShape shape;
  bool sized = false;
  for (const auto& c : j["components"]) {
    const std::string type = c.value("type", "");
    if (type == "BoxCollider2D" && c.contains("size")) {
      shape.halfWidth = c["size"][0].get<float>() * 0.5f;
      shape.halfHeight = c["size"][1].get<float>() * 0.5f;
      sized = !c.contains("offset") || (c["offset"][0] == 0 && c["offset"][1] == 0);
    }
    if (type == "PlayerController") shape.jumpVelocity = c.value("jumpVelocity", 3.5f);
  }
  if (!sized) {
    if (error) *error = path + ": the model needs a centred box collider with a size";
    return std::nullopt;
  }
  return shape;
}

std::optional<PlaySetup> MeasurePlaySetup(const std::string& dataDir, std::string* error) {
  if (!WriteText(dataDir + "/Prefabs/Stages/Stage1.json", StageTemplateText(DesignStage(1)))) {
    if (error) *error = "cannot write into " + dataDir;
    return std::nullopt;
  }
  StageTestConfig config;
  config.dataDir = dataDir;
  config.stage = 1;
  config.timeLimit = 0.2;
  const StageTestResult r = RunStageTest(config);
  if (!r.error.empty()) {
    if (error) *error = r.error;
    return std::nullopt;
  }
  PlaySetup setup;
  setup.startY = r.startHeight;
  setup.framesShownBeforePlay = r.framesShownBeforePlay;
  return setup;
}

std::vector<double> TapTimes(const std::vector<int>& tapFrames) {
  std::vector<double> out;
  for (int m : tapFrames) out.push_back((m - 0.5) / StageModel::kFramesPerSecond);
  return out;
}

SolveContext RealGameContext(const std::string& dataDir, CharacterShape shape, PlaySetup setup) {
  SolveContext c;
  c.shape = shape;
  c.setup = setup;
  c.prove = [dataDir](const StageDesign& design,
                      const std::vector<int>& taps) -> std::optional<std::pair<bool, double>> {
    const std::string path =
        dataDir + "/Prefabs/Stages/Stage" + std::to_string(design.number) + ".json";
    if (!WriteText(path, StageTemplateText(design))) return std::make_pair(false, 0.0);
    StageTestConfig config;
    config.dataDir = dataDir;
    config.stage = design.number;
    config.taps = TapTimes(taps);
    config.timeLimit = 30.0;
    const StageTestResult r = RunStageTest(config);
    return std::make_pair(r.error.empty() && r.cleared, r.time);
  };
  return c;
}

nlohmann::json DifficultyEntry(const StageSolution& s) {
  auto ms = [](double v) {
    return static_cast<double>(static_cast<long long>(v * 1000.0 + 0.5)) / 1000.0;
  };
  return {{"stage", s.design.number},
          {"idea", s.design.idea},
          {"tightestWindow", ms(s.tightestWindow)},
          {"taps", s.tapFrames.size()},
          {"playTime", ms(s.playTime)},
          {"design", s.attempt},
          {"slackFrames", s.marginFrames}};
}

nlohmann::json DifficultyTable(const std::vector<nlohmann::json>& entries) {
  nlohmann::json groups = nlohmann::json::array();
  for (int first = 1; first <= kStageCount; first += 20) {
    std::vector<double> w;
    for (const auto& e : entries) {
      const int n = e.value("stage", 0);
      if (n >= first && n < first + 20) w.push_back(e.value("tightestWindow", 0.0));
    }
    if (w.empty()) continue;
    std::sort(w.begin(), w.end());
    const double median =
        w.size() % 2 == 1 ? w[w.size() / 2] : 0.5 * (w[w.size() / 2 - 1] + w[w.size() / 2]);
    groups.push_back({{"stages", std::to_string(first) + "-" + std::to_string(first + 19)},
                      {"min", w.front()},
                      {"median", std::round(median * 1000.0) / 1000.0}});
  }
  return {
      {"figure",
       "tightestWindow: seconds that the recording's least forgiving tap may move, one frame at a "
       "time, while the climb still clears"},
      {"groups", groups},
      {"stages", entries}};
}

}  // namespace upward::stagegen
