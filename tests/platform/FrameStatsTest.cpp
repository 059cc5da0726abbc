#include "platform/FrameStats.h"

#include <gtest/gtest.h>

#include <limits>

namespace upward {
namespace {

TEST(FrameStats, PercentilesMaxAndFramesOverTheBudget) {
  FrameStats stats;
  stats.RecordFirst(0.005);
  // 99 intervals on time, one late frame of 120 ms; work of 5 ms with one 40 ms frame.
  for (int i = 0; i < 98; ++i) stats.Record(0.005, 1.0 / 30.0);
  stats.Record(0.040, 0.120);
  stats.Record(0.005, 0.0339);  // a hair late: a sleep's wake-up, not a late frame
  const nlohmann::json j = stats.ToJson();
  EXPECT_EQ(j["frames"], 101);
  EXPECT_NEAR(j["work"]["p50"].get<double>(), 5.0, 0.11);
  EXPECT_NEAR(j["work"]["max"].get<double>(), 40.0, 1e-9);
  EXPECT_EQ(j["work"]["over33"], 1);
  EXPECT_NEAR(j["interval"]["p50"].get<double>(), 33.4, 0.11);
  EXPECT_NEAR(j["interval"]["p99"].get<double>(), 34.0, 0.11);
  EXPECT_NEAR(j["interval"]["max"].get<double>(), 120.0, 1e-9);
  EXPECT_EQ(j["interval"]["over33"], 1);
}

TEST(FrameStats, BadSamplesAndEmptyStatsGiveZeroes) {
  FrameStats stats;
  EXPECT_EQ(stats.ToJson()["work"]["p95"], 0.0);
  stats.RecordFirst(-1.0);
  stats.Record(std::numeric_limits<double>::quiet_NaN(), 1e9);
  const nlohmann::json j = stats.ToJson();
  EXPECT_EQ(j["work"]["max"], 0.0);
  EXPECT_EQ(j["interval"]["max"], 1e12) << "a huge interval is kept as it is in max";
  EXPECT_EQ(j["interval"]["over33"], 1);
}

}  // namespace
}  // namespace upward
