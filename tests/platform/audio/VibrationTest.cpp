// The vibration service records each request; without a vibrator nothing else happens.
#include <gtest/gtest.h>

#include <memory>

#include "platform/haptics/SdlVibration.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

TEST(VibrationTest, RecordsRequestsAsAskedWithOrWithoutADevice) {
  for (bool lookForDevice : {false, true}) {
    TestWorld world;
    // Registered under the Vibration type, which is the type it is looked up by below.
    Vibration& v = world.scene->AddSystem<Vibration>(std::make_unique<SdlVibration>(lookForDevice));
    ASSERT_EQ(world.scene->GetSystem<Vibration>(), &v);
    // Nothing is expected of hasDevice in the other run, since that depends on the machine.
    if (!lookForDevice) {
      EXPECT_FALSE(v.hasDevice());
    }
    EXPECT_EQ(v.requestCount(), 0);
    // Zero, a negative value and 2^40, which does not fit in 32 bits, must come back unchanged.
    for (std::int64_t ms :
         {std::int64_t{120}, std::int64_t{0}, std::int64_t{-5}, std::int64_t{1} << 40}) {
      v.Vibrate(ms);
      EXPECT_EQ(v.lastRequest(), ms);
    }
    EXPECT_EQ(v.requestCount(), 4);
    world.Frames(2);
  }
}

}  // namespace
}  // namespace upward::test
