// The tick driver's timer rule, on a virtual clock: how far ahead of a due
// time it arms, what it does with a wake that comes early, and when it arms
// again instead of polling.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

#include "gui_support/qt_tick_driver.h"
#include "virtual_clock.h"

namespace kov::gui {
namespace {

// A loop due every `period` ms from `due`; it records the clock reading of
// each poll and runs `ticks` ticks.
class CountingLoop final : public playback::TickLoop {
 public:
  CountingLoop(uint32_t due, uint32_t period, int ticks)
      : due_(due), period_(period), left_(ticks) {}
  bool running() const override { return left_ > 0; }
  uint32_t nextWakeMs() const override { return due_; }
  bool poll(uint32_t now) override {
    polls.push_back(now);
    if (playback::msUntil(due_, now) > 0) return false;
    due_ += period_;
    --left_;
    return true;
  }
  std::vector<uint32_t> polls;

 private:
  uint32_t due_;
  uint32_t period_;
  int left_;
};

TEST(QtTickDriver, ArmsTheLeadAheadOfTheDueTimeAndCapsTheLeadAtTwo) {
  struct Case {
    uint32_t lead;
    int armed;  // for a tick due 20 ms from now
  };
  for (const Case& c : {Case{0, 20}, Case{1, 19}, Case{2, 18}, Case{5, 18}}) {
    test::VirtualClock clock(1000);
    CountingLoop loop(1020, 20, 3);
    QtTickDriver driver(loop, clock);
    driver.setLeadMs(c.lead);
    driver.start();
    EXPECT_EQ(driver.armedMs(), c.armed) << "lead " << c.lead;
  }
  // A tick already due arms for at once.
  test::VirtualClock clock(1000);
  CountingLoop loop(990, 20, 3);
  QtTickDriver driver(loop, clock);
  driver.setLeadMs(2);
  driver.start();
  EXPECT_EQ(driver.armedMs(), 0);
}

TEST(QtTickDriver, AWakeWithinTheLeadSleepsTheRestAndPollsOnTheDueMillisecond) {
  // The wake comes up to lead + 1 ms early: the timer and the clock count
  // from different origins. The rest is slept and the tick polled exactly at
  // its due time, then the timer is armed for the next one.
  for (uint32_t early : {0u, 1u, 2u, 3u}) {
    test::VirtualClock clock(1000);
    CountingLoop loop(1000 + early, 20, 3);
    QtTickDriver driver(loop, clock);
    driver.setLeadMs(2);
    driver.runPass();
    ASSERT_EQ(loop.polls, std::vector<uint32_t>{1000 + early}) << early << " ms early";
    EXPECT_EQ(clock.nowMs(), 1000 + early);
    EXPECT_EQ(driver.armedMs(), 20 - 2);
  }
}

TEST(QtTickDriver, AWakeFurtherOffArmsAgainWithoutPolling) {
  // More than lead + 1 ms before the due time (the due time moved while the
  // timer waited): no poll, no sleep, the timer armed for the new due time.
  struct Case {
    uint32_t lead, early;
  };
  for (const Case& c : {Case{0, 2}, Case{2, 4}, Case{2, 60}}) {
    test::VirtualClock clock(1000);
    CountingLoop loop(1000 + c.early, 20, 3);
    QtTickDriver driver(loop, clock);
    driver.setLeadMs(c.lead);
    driver.runPass();
    EXPECT_TRUE(loop.polls.empty()) << c.early << " ms early, lead " << c.lead;
    EXPECT_EQ(clock.nowMs(), 1000u);
    EXPECT_EQ(driver.armedMs(), static_cast<int>(c.early - c.lead));
  }
}

TEST(QtTickDriver, StopsItsTimerWhenTheLoopEnds) {
  test::VirtualClock clock(1000);
  CountingLoop loop(1000, 20, 2);
  QtTickDriver driver(loop, clock);
  driver.start();
  ASSERT_TRUE(driver.active());
  driver.runPass();
  EXPECT_TRUE(driver.active());
  clock.sleepUntil(1020);
  driver.runPass();  // the last tick
  EXPECT_EQ(loop.polls, (std::vector<uint32_t>{1000, 1020}));
  EXPECT_FALSE(driver.active());
  EXPECT_EQ(driver.armedMs(), -1);
  driver.runPass();  // a stray wake after the end polls nothing
  EXPECT_EQ(loop.polls.size(), 2u);
  EXPECT_FALSE(driver.active());

  CountingLoop restarted(1040, 20, 1);
  QtTickDriver second(restarted, clock);
  second.start();
  second.stop();
  EXPECT_FALSE(second.active());
}

}  // namespace
}  // namespace kov::gui

int main(int argc, char** argv) {
  // Timers need an application object; no window is shown.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
