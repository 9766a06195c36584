#include "platform/clock.h"

#include <gtest/gtest.h>

using kov::platform::isPast;

TEST(Clock, IsPastIsStrictAndSafeAcrossTheWrap) {
  EXPECT_FALSE(isPast(100, 100));
  EXPECT_TRUE(isPast(101, 100));
  EXPECT_FALSE(isPast(99, 100));
  EXPECT_TRUE(isPast(5, 0xFFFFFFF0u));   // just after the wrap
  EXPECT_FALSE(isPast(0xFFFFFFF0u, 5));  // just before it
}

TEST(Clock, SteadyClockSleepsUntilTheWantedMillisecond) {
  kov::platform::SteadyClock clock;
  uint32_t start = clock.nowMs();
  clock.sleepUntil(start + 3);
  EXPECT_FALSE(isPast(start + 3, clock.nowMs()));
}
