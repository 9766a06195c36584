// The level of live play in the window: the song is measured in the
// background once a change has held still, a start takes that measurement's
// gain (measuring only what changed since), and the window tells how far
// live play sounds lowered.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "window_harness.h"

namespace kov::test {
namespace {

class LiveLevelTest : public ::testing::Test {
 protected:
  // A measurement that knows the loud instrument: 5 is brought down 6 dB.
  gui::LiveLevelServices services() {
    gui::LiveLevelServices s;
    s.soundfont = [] { return std::string("gm.sf2"); };
    s.measure = [this](const gui::LevelRequest& r, const std::atomic<bool>& superseded) {
      const int instrument = r.song.settings.instrument;
      {
        const std::lock_guard<std::mutex> hold(lock);
        measured.push_back(instrument);
      }
      // A long song: measured until the window no longer wants it.
      if (instrument == 7) {
        for (int ms = 0; ms < 10000 && !superseded; ms += 5) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        endedEarly = superseded.load();
        return 0.25;
      }
      return instrument == 5 ? 0.5 : 1.0;
    };
    s.setGain = [this](double gain) { gains.push_back(gain); };
    s.loweredDb = [this] { return guardDb.load(); };
    return s;
  }
  std::vector<int> measuredSoFar() {
    const std::lock_guard<std::mutex> hold(lock);
    return measured;
  }
  std::string note() const { return h.find<QLabel>("Lbl_practice")->text().toStdString(); }
  bool noteShown() const { return h.find<QLabel>("Lbl_practice")->isVisible(); }

  std::mutex lock;
  std::vector<int> measured;
  std::vector<double> gains;  // set at each start
  std::atomic<double> guardDb{0};
  std::atomic<bool> endedEarly{false};
  WindowHarness h{KOV_TEST_DATA_DIR "/main_window/rhythmp", nullptr, {}, services()};
};

TEST_F(LiveLevelTest, TheGainMeasuredBeforehandIsSetAsTheSongStartsAndALoweringIsTold) {
  h.put(0, harmony::ChordCell{1, 0, 0, 0, 0, 0, 0, 0});
  h.choose("L_gakki", 5);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const std::vector<int> m = measuredSoFar();
        return !m.empty() && m.back() == 5;
      },
      5000));
  const size_t before = measuredSoFar().size();
  h.press("Cmd_start");
  ASSERT_TRUE(h.transport().playing());
  EXPECT_EQ(gains, std::vector<double>{0.5});
  EXPECT_EQ(measuredSoFar().size(), before) << "measured again at the start";
  EXPECT_TRUE(noteShown());
  EXPECT_EQ(note(), "演奏の音量を 6.0 dB 下げました");
  // Live play lowers itself further to keep clear of full scale: told as
  // it plays.
  guardDb = 1.5;
  EXPECT_TRUE(QTest::qWaitFor([&] { return note() == "演奏の音量を 7.5 dB 下げました"; }, 3000))
      << note();
  h.playToEnd();

  // Started at once after a change, before any look: measured then.
  guardDb = 0;
  h.choose("L_gakki", 0);
  h.press("Cmd_start");
  EXPECT_EQ(gains, (std::vector<double>{0.5, 1.0}));
  EXPECT_EQ(measuredSoFar().back(), 0);
  EXPECT_FALSE(noteShown()) << note();
  h.playToEnd();
}

TEST_F(LiveLevelTest, AChangeEndsAMeasurementUnderWayAndItsFigureIsNeverUsed) {
  h.put(0, harmony::ChordCell{1, 0, 0, 0, 0, 0, 0, 0});
  h.choose("L_gakki", 7);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const std::vector<int> m = measuredSoFar();
        return !m.empty() && m.back() == 7;
      },
      5000));
  h.choose("L_gakki", 5);
  h.press("Cmd_start");
  EXPECT_TRUE(endedEarly);
  EXPECT_EQ(gains, std::vector<double>{0.5});
  h.playToEnd();
}

}  // namespace
}  // namespace kov::test
