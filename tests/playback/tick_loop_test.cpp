#include "playback/tick_loop.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <vector>

#include "playback/timing_priority.h"
#include "virtual_clock.h"

namespace kov::playback {
namespace {

TEST(TickSchedule, TicksOnlyStrictlyPastTheDueTimeAndNeverCatchesUp) {
  TickSchedule s;
  s.start(100, 10);
  EXPECT_FALSE(s.take(100));
  EXPECT_EQ(s.nextWakeMs(), 101u);
  EXPECT_TRUE(s.take(101));
  EXPECT_EQ(s.due(), 111u);
  EXPECT_FALSE(s.take(111));
  EXPECT_TRUE(s.take(112));
  // Late by 30 ms: one tick, timed from the late reading.
  EXPECT_TRUE(s.take(152));
  EXPECT_FALSE(s.take(160));
  EXPECT_EQ(s.due(), 162u);
}

TEST(TickSchedule, ComparesAcrossTheWrap) {
  TickSchedule s;
  s.start(0xFFFFFFF8u, 10);
  EXPECT_TRUE(s.take(0xFFFFFFF9u));
  EXPECT_EQ(s.due(), 3u);
  EXPECT_FALSE(s.take(0xFFFFFFFFu));
  EXPECT_FALSE(s.take(3));
  EXPECT_TRUE(s.take(4));
  EXPECT_EQ(msUntil(5, 0xFFFFFFFEu), 7u);
  EXPECT_EQ(msUntil(0xFFFFFFFEu, 5), 0u);
}

// Counts ticks until it has run `limit` of them.
class CountingLoop final : public TickLoop {
 public:
  explicit CountingLoop(int limit) : limit_(limit) { schedule.start(0, 5); }
  bool running() const override { return ticks < limit_; }
  bool poll(uint32_t now) override {
    ++polls;
    if (!schedule.take(now)) return false;
    times.push_back(now);
    ++ticks;
    return true;
  }
  uint32_t nextWakeMs() const override { return schedule.nextWakeMs(); }
  TickSchedule schedule;
  int ticks = 0;
  int polls = 0;
  std::vector<uint32_t> times;

 private:
  int limit_;
};

TEST(RunTickLoop, WakesOnlyWhenATickCanBeDue) {
  test::VirtualClock clock;
  CountingLoop loop(4);
  runTickLoop(loop, clock);
  EXPECT_EQ(loop.times, (std::vector<uint32_t>{1, 7, 13, 19}));
  EXPECT_EQ(loop.polls, 5);  // the first poll at 0, then one per tick
}

TEST(RunTickLoop, SeesADueTimeMovedWhileItWaits) {
  for (auto wake : {test::VirtualClock::Wake::kAtTarget, test::VirtualClock::Wake::kOnAction}) {
    test::VirtualClock clock(0, wake);
    CountingLoop loop(3);
    clock.at(3, [&] { loop.schedule.setDue(clock.nowMs() + 100); });
    runTickLoop(loop, clock);
    EXPECT_EQ(loop.times, (std::vector<uint32_t>{1, 104, 110}));
  }
}

TEST(RunTickLoop, AWakingEventBringsTheNextTickForward) {
  test::VirtualClock clock(0, test::VirtualClock::Wake::kOnAction);
  CountingLoop loop(3);
  loop.schedule.start(0, 1000);
  clock.at(500, [&] { loop.schedule.setDue(clock.nowMs() + 10); });
  runTickLoop(loop, clock);
  EXPECT_EQ(loop.times, (std::vector<uint32_t>{1, 511, 1512}));
}

}  // namespace
}  // namespace kov::playback

namespace kov::playback {
namespace {

TEST(TimingPriority, PutsTheThreadsSchedulingBack) {
  const int before = sched_getscheduler(0);
  {
    TimingPriority priority;
    const int during = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    if (priority.raised()) {
      EXPECT_EQ(during, SCHED_RR);
    } else {
      EXPECT_EQ(sched_getscheduler(0), before);
    }
  }
  EXPECT_EQ(sched_getscheduler(0), before);
}

}  // namespace
}  // namespace kov::playback
