#include "pattern_editor/preview_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "preview_words.h"
#include "recording_port.h"
#include "virtual_clock.h"

namespace kov::gui {
namespace {

using test::join;
using test::kClick;
using test::kRelease;
using test::strike;
using test::Words;

class MarkerLog final : public PreviewMarkers {
 public:
  explicit MarkerLog(platform::Clock& clock) : clock_(clock) {}
  void showMarker(int step) override {
    shown.insert(step);
    showTimes.push_back(clock_.nowMs());
  }
  void hideMarker(int step) override { shown.erase(step); }
  std::set<int> shown;
  std::vector<uint32_t> showTimes;

 private:
  platform::Clock& clock_;
};

StepValues rests() {
  StepValues values;
  values.fill(patterns::kRest);
  return values;
}

class PreviewPlayerTest : public ::testing::Test {
 protected:
  // Waits as the window's driver does and polls once: one step per call.
  void playSteps(int steps) {
    for (int i = 0; i < steps; ++i) {
      clock.sleepUntil(player.nextWakeMs());
      ASSERT_TRUE(player.poll(clock.nowMs())) << "step " << i;
    }
  }
  // The words one step sent, step 0 first.
  Words wordsOfSteps(int steps) {
    port.clear();
    playSteps(steps);
    return port.words;
  }

  test::VirtualClock clock{20000};
  test::RecordingPort port{clock};
  MarkerLog markers{clock};
  PreviewPlayer player{port, markers};
};

TEST_F(PreviewPlayerTest, ASingleNewNoteAtStep0StrikesThenReleasesAtStep1) {
  StepValues values = rests();
  values[0] = 110;
  player.start(values, 4, 100, clock.nowMs());

  Words expected = join({kClick, kRelease, strike(110)});
  for (int step = 1; step < 12; ++step) expected = join({expected, kRelease});
  expected = join({expected, kClick, kRelease});
  EXPECT_EQ(wordsOfSteps(13), expected);
}

TEST_F(PreviewPlayerTest, AnEmptyGridReleasesOnEveryStepWithClicksOnTheirGrid) {
  player.start(rests(), 4, 100, clock.nowMs());
  Words expected;
  for (int step = 0; step < 96; ++step) {
    if (step % 12 == 0) expected = join({expected, kClick});
    expected = join({expected, kRelease});
  }
  EXPECT_EQ(wordsOfSteps(96), expected);
  // The second turn sounds like the first.
  EXPECT_EQ(wordsOfSteps(96), expected);
}

TEST_F(PreviewPlayerTest, HoldsSendNothingAndAWrappingNoteRingsAcrossTheLoop) {
  StepValues values = rests();
  values[0] = patterns::kHold;  // the tail of the note at 94
  values[94] = 80;
  values[95] = patterns::kHold;
  player.start(values, 2, 100, clock.nowMs());
  playSteps(94);
  // Step 94 strikes, 95 holds, step 0 of the next turn only clicks.
  EXPECT_EQ(wordsOfSteps(3), join({kRelease, strike(80), kClick}));
}

TEST_F(PreviewPlayerTest, PeriodAndClickGridFollowCountAndTempo) {
  struct Case {
    int count, tempo, period, interval;
  };
  for (Case c :
       {Case{4, 100, 50, 12}, Case{12, 300, 12, 4}, Case{3, 50, 73, 16}, Case{6, 150, 24, 8},
        Case{2, 250, 20, 24}, Case{8, 200, 25, 6}, Case{4, 300, 16, 12}, Case{12, 100, 36, 4}}) {
    test::VirtualClock localClock{100};
    test::RecordingPort localPort{localClock};
    MarkerLog log{localClock};
    PreviewPlayer p{localPort, log};
    p.start(rests(), c.count, c.tempo, localClock.nowMs());
    EXPECT_EQ(p.period().wholeMs(), uint32_t(c.period)) << c.count << "/" << c.tempo;
    EXPECT_EQ(p.clickInterval(), c.interval) << c.count;

    int clicks = 0;
    for (int i = 0; i < 96; ++i) {
      localPort.clear();
      localClock.sleepUntil(p.nextWakeMs());
      ASSERT_TRUE(p.poll(localClock.nowMs()));
      if (!localPort.words.empty() && localPort.words.front() == kClick.front()) {
        EXPECT_EQ(i % c.interval, 0) << "click at step " << i;
        ++clicks;
      }
    }
    EXPECT_EQ(clicks, 96 / c.interval);
    // Step i is due exactly i * K / T ms after step 0, and runs on the first
    // reading strictly past that.
    const uint32_t k = uint32_t(c.count == 3 || c.count == 6 || c.count == 12 ? 3666 : 5000);
    for (size_t i = 1; i < log.showTimes.size(); ++i)
      ASSERT_EQ(log.showTimes[i] - log.showTimes[0], uint32_t(i) * k / uint32_t(c.tempo)) << i;
  }
}

TEST_F(PreviewPlayerTest, ALateStepIsNotCaughtUp) {
  player.start(rests(), 4, 100, clock.nowMs());
  playSteps(1);
  clock.advance(500);
  EXPECT_TRUE(player.poll(clock.nowMs()));
  EXPECT_FALSE(player.poll(clock.nowMs()));
  clock.advance(50);
  EXPECT_FALSE(player.poll(clock.nowMs()));
  clock.advance(1);
  EXPECT_TRUE(player.poll(clock.nowMs()));
}

TEST_F(PreviewPlayerTest, CountsWithoutAClickGridPlayWithoutClicks) {
  for (int count : {0, 49, 200}) {
    port.clear();
    player.start(rests(), count, 100, clock.nowMs());
    EXPECT_EQ(player.period().numerator, 5000u);
    playSteps(96);
    EXPECT_EQ(std::count(port.words.begin(), port.words.end(), kClick.front()), 0) << count;
    EXPECT_EQ(std::count(port.words.begin(), port.words.end(), kRelease.front()), 96);
  }
}

TEST_F(PreviewPlayerTest, OneMarkerFollowsThePlayedStepAndStopLeavesNone) {
  player.start(rests(), 4, 300, clock.nowMs());
  for (int step = 0; step < 96; ++step) {
    playSteps(1);
    ASSERT_EQ(markers.shown, std::set<int>{step});
  }
  EXPECT_EQ(player.position(), 0);
  player.stop();
  EXPECT_TRUE(markers.shown.empty());
  EXPECT_FALSE(player.running());
  EXPECT_FALSE(player.poll(clock.nowMs() + 1000));
}

TEST_F(PreviewPlayerTest, StoppingMidwayHidesTheLastMarker) {
  player.start(rests(), 4, 300, clock.nowMs());
  playSteps(40);
  ASSERT_EQ(markers.shown, std::set<int>{39});
  player.stop();
  EXPECT_TRUE(markers.shown.empty());
}

TEST_F(PreviewPlayerTest, ARestartBeginsAtStep0WithTheNewValues) {
  StepValues first = rests();
  first[0] = 110;
  player.start(first, 4, 100, clock.nowMs());
  playSteps(17);
  player.stop();

  StepValues second = rests();
  second[0] = 70;
  player.start(second, 4, 100, clock.nowMs());
  EXPECT_EQ(player.position(), 0);
  EXPECT_EQ(player.values(), second);
  EXPECT_EQ(wordsOfSteps(1), join({kClick, kRelease, strike(70)}));
  EXPECT_EQ(markers.shown, std::set<int>{0});
}

TEST_F(PreviewPlayerTest, StepsGoOnAcrossTheWrapOfTheClock) {
  test::VirtualClock late{0xFFFFFF00u};
  test::RecordingPort latePort{late};
  MarkerLog log{late};
  PreviewPlayer p{latePort, log};
  p.start(rests(), 4, 100, late.nowMs());
  for (int i = 0; i < 20; ++i) {
    late.sleepUntil(p.nextWakeMs());
    ASSERT_TRUE(p.poll(late.nowMs())) << i;
  }
  EXPECT_EQ(p.position(), 20);
}

}  // namespace
}  // namespace kov::gui
