#include "playback/tick_loop.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <vector>

#include "playback/timing_priority.h"
#include "song/song.h"
#include "song/tempo_table.h"
#include "virtual_clock.h"

namespace kov::playback {
namespace {

TEST(TickSchedule, TicksOnlyStrictlyPastTheDueTimeAndNeverCatchesUp) {
  TickSchedule s;
  s.start(100, 10);
  EXPECT_FALSE(s.take(100));
  EXPECT_EQ(s.nextWakeMs(), 101u);
  EXPECT_TRUE(s.take(101));
  // The next is due a period after this one's due time, not after the reading.
  EXPECT_EQ(s.due(), 110u);
  EXPECT_FALSE(s.take(110));
  EXPECT_TRUE(s.take(111));
  // Late by 32 ms, more than a period: one tick, timed from the late reading.
  EXPECT_TRUE(s.take(152));
  EXPECT_FALSE(s.take(162));
  EXPECT_EQ(s.due(), 162u);
}

TEST(TickSchedule, ComparesAcrossTheWrap) {
  TickSchedule s;
  s.start(0xFFFFFFF8u, 10);
  EXPECT_TRUE(s.take(0xFFFFFFF9u));
  EXPECT_EQ(s.due(), 2u);
  EXPECT_FALSE(s.take(0xFFFFFFFFu));
  EXPECT_FALSE(s.take(2));
  EXPECT_TRUE(s.take(3));
  EXPECT_EQ(msUntil(5, 0xFFFFFFFEu), 7u);
  EXPECT_EQ(msUntil(0xFFFFFFFEu, 5), 0u);
}

// Polls `s` once every millisecond from `from` and notes when it ticks.
std::vector<uint32_t> tickReadings(TickSchedule& s, uint32_t from, size_t ticks) {
  std::vector<uint32_t> at;
  for (uint32_t now = from; at.size() < ticks; ++now) {
    if (s.take(now)) at.push_back(now);
  }
  return at;
}

TEST(TickSchedule, CarriesTheFractionSoTheTicksKeepKOverTOnAverage) {
  // Tempo rows 50, 120, 230 and 300 with both tick constants.
  for (const TickPeriod p : {TickPeriod{5000, 50}, TickPeriod{5000, 120}, TickPeriod{3666, 120},
                             TickPeriod{3666, 230}, TickPeriod{5000, 300}, TickPeriod{3666, 300}}) {
    TickSchedule s;
    s.start(1000, p);
    const std::vector<uint32_t> at = tickReadings(s, 1000, 4801);  // 100 bars
    for (size_t n = 0; n < at.size(); ++n) {
      // Tick n is due exactly n * K / T after the start; it runs on the first
      // reading strictly past that, never before it and never a reading later.
      const uint64_t dueTimesT = static_cast<uint64_t>(n) * p.numerator;
      const uint64_t sinceStart = at[n] - 1000u;
      ASSERT_GT(sinceStart * p.denominator, dueTimesT) << p.numerator << "/" << p.denominator;
      ASSERT_LE((sinceStart - 1) * p.denominator, dueTimesT) << n;
    }
    // Over the 100 bars the lengths add up to the exact period, to the millisecond.
    EXPECT_EQ(at.back() - at.front(), 4800u * p.numerator / p.denominator);
  }
}

TEST(TickSchedule, ALateTickKeepsTheGridUnlessItIsMoreThanOnePeriodLate) {
  TickSchedule s;
  s.start(0, TickPeriod{5000, 120});  // 41.67 ms: ticks due at 0, 41.67, 83.33, 125, ...
  ASSERT_TRUE(s.take(1));
  // Due at 41.67, run at 70: late, but by less than a period. The next stays
  // on the grid (due 83.33), so the song loses no time.
  EXPECT_FALSE(s.take(41));
  EXPECT_TRUE(s.take(70));
  EXPECT_FALSE(s.take(83));
  EXPECT_TRUE(s.take(84));
  // Due at 125, run at 300 after a stall: one tick, and the next is timed
  // from the late reading instead of a burst of the missed ones.
  EXPECT_TRUE(s.take(300));
  EXPECT_FALSE(s.take(301));
  EXPECT_FALSE(s.take(341));
  EXPECT_TRUE(s.take(342));
  EXPECT_EQ(s.due(), 383u);  // 300 + 2 * 41.67 = 383.33
  // A moved due time drops the fraction: the pause hold is exact, and a
  // re-timed tick comes one exact period after the press.
  s.setDue(1000);
  EXPECT_FALSE(s.take(1000));
  EXPECT_TRUE(s.take(1001));
  s.retime(2000);
  EXPECT_FALSE(s.take(2041));
  EXPECT_TRUE(s.take(2042));
}

// The boundary of the re-anchoring rule: exactly one period late keeps the
// grid, a millisecond more re-anchors to the late reading.
TEST(TickSchedule, ExactlyOnePeriodLateStillKeepsTheGrid) {
  struct Case {
    TickPeriod period;
    uint32_t takenOnTime;  // ticks run on their first reading before the late one
    uint32_t lateReading;
    uint32_t nextReading;  // the first reading that runs the tick after it
  };
  const Case cases[] = {
      // 40 ms: the second tick is due at 40; at 80 it is one period late.
      {{40, 1}, 1, 80, 81},
      {{40, 1}, 1, 81, 122},
      // 41.67 ms: the third is due at 83.33; 125 is 41.67 later exactly.
      {{5000, 120}, 2, 125, 126},
      {{5000, 120}, 2, 126, 168},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lateReading);
    TickSchedule s;
    s.start(0, c.period);
    ASSERT_EQ(tickReadings(s, 0, c.takenOnTime).size(), c.takenOnTime);
    ASSERT_TRUE(s.take(c.lateReading));
    EXPECT_EQ(tickReadings(s, c.lateReading + 1, 1).front(), c.nextReading);
  }
}

// Tempo steps as a practice track makes them, one at the end of each
// chorus, up or down the list: every tick after them is still never early
// and at most 1 ms after its first reading strictly past its exact due time.
// The exact due time is a sum of K / T over tempos that differ, so it is kept
// as a fraction over the product of the tempos met so far.
TEST(TickSchedule, TempoStepsNeverBringATickEarly) {
  __extension__ using Wide = unsigned __int128;
  constexpr int kChoruses = 6;
  for (const uint32_t k : {5000u, 3666u}) {
    for (int firstRow = 0; firstRow < song::kTempoRows; ++firstRow) {
      for (const int step : {1, 2, 5, -1, -3}) {
        for (int chorusTicks = 1; chorusTicks <= 48; ++chorusTicks) {
          int row = firstRow;
          uint32_t tempo = static_cast<uint32_t>(song::tempoOfRow(row));
          TickSchedule s;
          s.start(0, TickPeriod{k, tempo});
          Wide due = 0;  // the exact due time times `over`
          Wide over = tempo;
          for (int chorus = 0; chorus < kChoruses; ++chorus) {
            for (int t = 0; t < chorusTicks; ++t) {
              const uint32_t at = s.nextWakeMs();
              ASSERT_GT(Wide{at} * over, due)
                  << "early: K " << k << ", row " << firstRow << ", step " << step << ", "
                  << chorusTicks << " ticks, chorus " << chorus;
              ASSERT_LE(Wide{at} * over, due + 2 * over)
                  << "late: K " << k << ", row " << firstRow << ", step " << step << ", "
                  << chorusTicks << " ticks, chorus " << chorus;
              s.take(at);
              due += Wide{k} * (over / tempo);
            }
            row = std::clamp(row + step, 0, song::kTempoRows - 1);
            tempo = static_cast<uint32_t>(song::tempoOfRow(row));
            due *= tempo;
            over *= tempo;
            s.setPeriod(TickPeriod{k, tempo});
          }
        }
      }
    }
  }
}

TEST(TickSchedule, CarriesTheFractionAcrossTheWrap) {
  TickSchedule wrapped;
  TickSchedule plain;
  const TickPeriod p{3666, 270};  // 13.58 ms
  wrapped.start(0xFFFFFF00u, p);
  plain.start(0, p);
  const std::vector<uint32_t> a = tickReadings(wrapped, 0xFFFFFF00u, 100);
  const std::vector<uint32_t> b = tickReadings(plain, 0, 100);
  ASSERT_LT(a.back(), 0xFFFFFF00u);  // the clock did wrap
  for (size_t n = 0; n < a.size(); ++n) ASSERT_EQ(a[n] - 0xFFFFFF00u, b[n]) << n;
  // A stall across the wrap re-anchors as anywhere else.
  const uint32_t stalled = a.back() + 500;
  EXPECT_TRUE(wrapped.take(stalled));
  EXPECT_FALSE(wrapped.take(stalled + 13));
  EXPECT_TRUE(wrapped.take(stalled + 14));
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
  EXPECT_EQ(loop.times, (std::vector<uint32_t>{1, 6, 11, 16}));
  EXPECT_EQ(loop.polls, 5);  // the first poll at 0, then one per tick
}

TEST(RunTickLoop, SeesADueTimeMovedWhileItWaits) {
  for (auto wake : {test::VirtualClock::Wake::kAtTarget, test::VirtualClock::Wake::kOnAction}) {
    test::VirtualClock clock(0, wake);
    CountingLoop loop(3);
    clock.at(3, [&] { loop.schedule.setDue(clock.nowMs() + 100); });
    runTickLoop(loop, clock);
    EXPECT_EQ(loop.times, (std::vector<uint32_t>{1, 104, 109}));
  }
}

TEST(RunTickLoop, AWakingEventBringsTheNextTickForward) {
  test::VirtualClock clock(0, test::VirtualClock::Wake::kOnAction);
  CountingLoop loop(3);
  loop.schedule.start(0, 1000);
  clock.at(500, [&] { loop.schedule.setDue(clock.nowMs() + 10); });
  runTickLoop(loop, clock);
  EXPECT_EQ(loop.times, (std::vector<uint32_t>{1, 511, 1511}));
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
