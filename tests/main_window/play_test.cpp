// A performance in the main window: its face, the chord strip, the lit cell,
// page following, the chorus number, stop, pause and the empty play range.
#include <gtest/gtest.h>

#include <sched.h>

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "playback/timing_priority.h"
#include "song/markers.h"
#include "window_harness.h"

namespace kov::test {
namespace {

using harmony::ChordCell;

constexpr ChordCell kC{1, 0, 0, 0, 0, 0, 0, 0};
constexpr ChordCell kF{6, 0, 0, 0, 0, 0, 0, 0};
constexpr ChordCell kG{8, 0, 0, 0, 0, 0, 0, 0};
constexpr ChordCell kAm{10, 1, 0, 0, 0, 0, 0, 0};
constexpr ChordCell kG7{8, 0, 0, 1, 0, 0, 0, 0};

const QColor kLit(255, 255, 119);

class PlayTest : public ::testing::Test {
 protected:
  PlayTest() {
    patterns::BackingPattern& p = h.pattern();
    p.steps.fill(0);
    p.count = 4;
    p.steps[0] = 100;
    p.steps[48] = 100;
  }

  void setMarkers(int16_t endBar, int16_t playFrom, int16_t playTo, int16_t choruses,
                  int16_t intro = 0, int16_t ending = 0) {
    song::setMarkers(h.window->song().settings,
                     song::Markers{endBar, intro, ending, playFrom, playTo, choruses});
  }

  std::array<std::string, 5> strip() const {
    std::array<std::string, 5> rows;
    for (int k = 0; k < 5; ++k) rows[k] = h.text(QStringLiteral("L_cdname_%1").arg(k));
    return rows;
  }
  // Cell labels whose background is not white.
  std::vector<int> colouredCells() const {
    std::vector<int> cells;
    for (int i = 0; i < 96; ++i) {
      if (h.cell(i)->palette().color(QPalette::Window) != QColor(Qt::white)) cells.push_back(i);
    }
    return cells;
  }
  bool atBeat() const { return h.transport().tick() % 12 == 0; }

  WindowHarness h;
};

// What a performance does to each control, and what its end undoes.
enum class During { Hidden, Disabled, Enabled };
struct Locked {
  std::string name;
  During during;
};
std::vector<Locked> lockedControls() {
  std::vector<Locked> v = {
      {"Cmd_clr", During::Hidden},     {"Cmd_read", During::Hidden},
      {"Cmd_save", During::Hidden},    {"Cmd_make", During::Disabled},
      {"Cmd_end", During::Hidden},     {"Cmd_pause", During::Enabled},
      {"Ch_pos", During::Hidden},      {"Lbl_last", During::Disabled},
      {"Lbl_intro", During::Disabled}, {"Lbl_endi", During::Disabled},
      {"Lbl_from", During::Disabled},  {"Lbl_to", During::Disabled},
      {"Lbl_cho", During::Disabled},   {"Lbl_stick", During::Disabled},
      {"Lbl_soutai", During::Hidden},  {"Lbl_hanon", During::Hidden},
      {"Lbl_fnl", During::Hidden},     {"Lbl_fn", During::Hidden},
      {"LL_fn", During::Hidden},       {"L_rhythm", During::Disabled},
  };
  for (const char* name :
       {"L_key",  "L_pos",   "L_3d",    "L_5d",    "L_7d",     "L_9d",    "L_11d", "L_13d",
        "L_base", "L_speed", "L_gakki", "LL_key",  "LL_pos",   "LL_3d",   "LL_5d", "LL_7d",
        "LL_9d",  "LL_11d",  "LL_13d",  "LL_base", "LL_speed", "LL_gakki"}) {
    v.push_back({name, During::Hidden});
  }
  for (int n = 0; n < 3; ++n) v.push_back({"Lbl_p1_" + std::to_string(n), During::Disabled});
  for (int r = 0; r < 6; ++r) v.push_back({"Lbl_sho_" + std::to_string(r), During::Disabled});
  for (int i = 0; i < 96; ++i) {
    v.push_back({"Lbl_codetable_" + std::to_string(i), During::Disabled});
  }
  return v;
}

// Controls that no performance touches.
const char* const kUntouched[] = {"Cmd_start", "Tx_title", "Lbl_chocnt", "Lbl_rhythm", "Label3",
                                  "Lbl_lastl", "Label19",  "Label11",    "Shape1"};

TEST_F(PlayTest, PlayingFaceDuringThePerformanceAndEditingFaceAfterIt) {
  h.put(0, kC);
  setMarkers(4, 1, 4, 1);
  h.choose("L_3d", 3);  // dim greys the upper lists before the performance
  ASSERT_FALSE(h.list("L_5d")->isEnabled());
  ASSERT_FALSE(h.list("L_key")->isEnabled());  // an absolute song

  h.press("Cmd_start");
  ASSERT_TRUE(h.transport().playing());
  EXPECT_EQ(h.find<QPushButton>("Cmd_start")->text().toStdString(), "■");
  EXPECT_EQ(h.text("Lbl_chocnt"), "0");
  for (const Locked& c : lockedControls()) {
    QWidget* w = h.find<QWidget>(QString::fromStdString(c.name));
    switch (c.during) {
      case During::Hidden:
        EXPECT_TRUE(w->isHidden()) << c.name;
        break;
      case During::Disabled:
        EXPECT_FALSE(w->isHidden()) << c.name;
        EXPECT_FALSE(w->isEnabled()) << c.name;
        break;
      case During::Enabled:
        EXPECT_TRUE(w->isEnabled()) << c.name;
        break;
    }
  }
  for (int k = 0; k < 5; ++k) {
    QWidget* row = h.label(QStringLiteral("L_cdname_%1").arg(k));
    EXPECT_TRUE(row->isVisible()) << k;
    EXPECT_EQ(row->geometry(), QRect(8, 12 + 50 * k, 681, 50)) << k;
  }
  // The strip starts empty but for the first chord coming.
  EXPECT_EQ(strip(), (std::array<std::string, 5>{"C", "", "", "", ""}));
  // Still usable: the start button, the pause button and the title.
  for (const char* name : kUntouched) {
    QWidget* w = h.find<QWidget>(name);
    EXPECT_TRUE(w->isVisible() && w->isEnabled()) << name;
  }
  h.type("Tx_title", "Live");
  EXPECT_EQ(h.window->song().settings.title, "Live");
  // The chart keeps showing its values, greyed.
  EXPECT_EQ(h.cellText(0), "C");

  h.playToEnd();
  EXPECT_FALSE(h.transport().playing());
  EXPECT_EQ(h.find<QPushButton>("Cmd_start")->text().toStdString(), "▼");
  for (const Locked& c : lockedControls()) {
    EXPECT_FALSE(h.find<QWidget>(QString::fromStdString(c.name))->isHidden()) << c.name;
  }
  for (const char* name : {"Cmd_make", "Lbl_p1_0", "Lbl_last", "Lbl_stick", "Lbl_sho_5",
                           "Lbl_codetable_95", "L_rhythm"}) {
    EXPECT_TRUE(h.find<QWidget>(name)->isEnabled()) << name;
  }
  EXPECT_FALSE(h.find<QWidget>("Cmd_pause")->isEnabled());
  // Shown again with the state the notation and the third gave them.
  EXPECT_FALSE(h.list("L_key")->isEnabled());
  EXPECT_FALSE(h.label("Lbl_soutai")->isEnabled());
  EXPECT_FALSE(h.list("L_5d")->isEnabled());
  EXPECT_FALSE(h.list("L_13d")->isEnabled());
  EXPECT_TRUE(h.list("L_3d")->isEnabled());
  // Row 0 back in the band with the entry chord, the others hidden.
  EXPECT_EQ(h.label("L_cdname_0")->geometry(), QRect(8, 212, 681, 50));
  EXPECT_TRUE(h.label("L_cdname_0")->isVisible());
  EXPECT_EQ(h.bigLabel(), "Cdim");
  for (int k = 1; k < 5; ++k) {
    QWidget* row = h.label(QStringLiteral("L_cdname_%1").arg(k));
    EXPECT_TRUE(row->isHidden()) << k;
    EXPECT_EQ(row->y(), 212) << k;
  }
}

// A performance runs at real-time priority where the limits allow it, and
// the thread's scheduling is back as it was once the performance ends.
TEST_F(PlayTest, ThePerformanceHoldsTimingPriorityOnlyWhilePlaying) {
  const int before = sched_getscheduler(0);
  bool allowed = false;
  {
    playback::TimingPriority probe;
    allowed = probe.raised();
  }
  ASSERT_EQ(sched_getscheduler(0), before);
  h.put(0, kC);
  setMarkers(4, 1, 4, 1);
  h.press("Cmd_start");
  ASSERT_TRUE(h.transport().playing());
  EXPECT_EQ((sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) == SCHED_RR, allowed);
  h.playToEnd();
  ASSERT_FALSE(h.transport().playing());
  EXPECT_EQ(sched_getscheduler(0), before);
}

TEST_F(PlayTest, RelativeSongKeepsItsKeyListUsableAfterThePerformance) {
  h.release("Ch_pos");
  ASSERT_TRUE(h.list("L_key")->isEnabled());
  h.put(0, kC);
  setMarkers(4, 1, 4, 1);
  h.press("Cmd_start");
  EXPECT_TRUE(h.list("L_key")->isHidden());
  h.playToEnd();
  EXPECT_FALSE(h.list("L_key")->isHidden());
  EXPECT_TRUE(h.list("L_key")->isEnabled());
  EXPECT_TRUE(h.label("Lbl_soutai")->isEnabled());
}

// The strip beat by beat: row 0 shows the chord one bar ahead, texts move
// down a row a beat, row 4 keeps the chord now sounding.
TEST_F(PlayTest, ChordStripBeatByBeat) {
  h.put(0, kC);
  h.put(4, kF);
  h.put(6, kG);
  h.put(8, kAm);
  h.put(12, kG7);
  setMarkers(4, 1, 4, 1);
  using Strip = std::array<std::string, 5>;
  const std::vector<Strip> expected = {
      // count bar
      {"C", "", "", "", ""},
      {"", "C", "", "", ""},
      {"", "", "C", "", ""},
      {"", "", "", "C", ""},
      // bar 1
      {"F", "", "", "", "C"},
      {"", "F", "", "", "C"},
      {"G", "", "F", "", "C"},
      {"", "G", "", "F", "C"},
      // bar 2
      {"Am", "", "G", "", "F"},
      {"", "Am", "", "G", "F"},
      {"", "", "Am", "", "G"},
      {"", "", "", "Am", "G"},
      // bar 3
      {"G7", "", "", "", "Am"},
      {"", "G7", "", "", "Am"},
      {"", "", "G7", "", "Am"},
      {"", "", "", "G7", "Am"},
      // bar 4: nothing comes after the last bar
      {"", "", "", "", "G7"},
      {"", "", "", "", "G7"},
      {"", "", "", "", "G7"},
      {"", "", "", "", "G7"},
  };
  h.press("Cmd_start");
  std::vector<Strip> seen{strip()};
  while (h.playTick()) {
    if (atBeat()) seen.push_back(strip());
  }
  EXPECT_EQ(seen, expected);
  // The end puts the entry chord back into row 0 and hides the others.
  EXPECT_EQ(h.bigLabel(), "C");
}

TEST_F(PlayTest, TheLitCellFollowsTheBeatAndTurnsWhiteAtTheEnd) {
  for (int bar = 0; bar < 8; ++bar) h.put(bar * 4, kC);
  setMarkers(8, 5, 8, 1);  // bars 5..8: cells 16..31
  h.press("Cmd_start");
  std::vector<std::vector<int>> seen;
  while (h.playTick()) {
    if (atBeat()) seen.push_back(colouredCells());
  }
  std::vector<std::vector<int>> expected(3);  // the count bar lights nothing
  for (int cell = 16; cell < 32; ++cell) expected.push_back({cell});
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(colouredCells().empty());

  // The light is exactly the pale yellow, and it is drawn.
  h.press("Cmd_start");
  for (int t = 0; t < 48 + 12; ++t) h.playTick();
  ASSERT_EQ(colouredCells(), std::vector<int>{17});
  EXPECT_EQ(h.cell(17)->palette().color(QPalette::Window), kLit);
  const QImage picture = h.window->grab().toImage();
  const QPoint inside = h.cell(17)->geometry().topLeft() + QPoint(200, 8);
  EXPECT_EQ(QColor(picture.pixel(inside)), kLit);
}

struct PageCase {
  int16_t playFrom;
  int page;
};

class PageFollowing : public PlayTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageFollowing, ThePageSwitchesWhenTheFirstBarStartsNotDuringTheCountBar) {
  const PageCase c = GetParam();
  for (int bar = 0; bar < 72; ++bar) h.put(bar * 4, kG);
  setMarkers(72, c.playFrom, static_cast<int16_t>(c.playFrom + 3), 1);
  h.press("Cmd_start");
  for (int t = 0; t < 47; ++t) h.playTick();
  EXPECT_EQ(h.window->currentPage(), 0);  // still in the count bar
  EXPECT_EQ(h.text("Lbl_sho_0"), "1");
  h.playTick();
  EXPECT_EQ(h.window->currentPage(), c.page);
  EXPECT_EQ(h.text("Lbl_sho_0"), std::to_string(c.playFrom));
  EXPECT_EQ(h.label(QStringLiteral("Lbl_p1_%1").arg(c.page))->palette().color(QPalette::Window),
            QColor(Qt::white));
  EXPECT_EQ(h.label("Lbl_p1_0")->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_EQ(colouredCells(), std::vector<int>{0});  // bar playFrom is the page's first
  h.playToEnd();
  EXPECT_EQ(h.window->currentPage(), c.page);  // the page stays where the music left it
}

INSTANTIATE_TEST_SUITE_P(Pages, PageFollowing, ::testing::Values(PageCase{25, 1}, PageCase{49, 2}));

struct ChorusCase {
  const char* name;
  song::Markers markers;
  std::vector<std::string> perBar;  // Lbl_chocnt while each bar of the order plays
};

class ChorusNumber : public PlayTest, public ::testing::WithParamInterface<ChorusCase> {};

TEST_P(ChorusNumber, RisesOncePerChorus) {
  const ChorusCase& c = GetParam();
  for (int bar = 0; bar < 16; ++bar) h.put(bar * 4, kF);
  song::setMarkers(h.window->song().settings, c.markers);
  h.press("Cmd_start");
  std::vector<std::string> seen{h.text("Lbl_chocnt")};
  while (h.playTick()) {
    if (h.transport().tick() == 0) seen.push_back(h.text("Lbl_chocnt"));
  }
  EXPECT_EQ(seen, c.perBar);
  EXPECT_EQ(h.text("Lbl_chocnt"), c.perBar.back());  // kept after the end
}

std::vector<std::string> repeat(const char* text, int n) {
  return std::vector<std::string>(static_cast<size_t>(n), text);
}
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ChorusNumber,
    ::testing::Values(
        // count, 1-8, 1-8: the jump back begins chorus 2
        ChorusCase{"whole_song", {8, 0, 0, 1, 8, 2}, join({{"0"}, repeat("1", 8), repeat("2", 8)})},
        // count, 5-8, count, 5-8: each count bar begins a chorus
        ChorusCase{
            "range", {8, 0, 0, 5, 8, 2}, join({{"0"}, repeat("1", 4), {"1"}, repeat("2", 4)})},
        // count, 1-12, 5-8, 13-16: the jump forward to the ending is no new chorus
        ChorusCase{"intro_and_ending",
                   {16, 4, 4, 1, 16, 2},
                   join({{"0"}, repeat("1", 12), repeat("2", 8)})}),
    [](const ::testing::TestParamInfo<ChorusCase>& info) { return info.param.name; });

TEST_F(PlayTest, StopTakesEffectAtTheNextBeat) {
  h.put(0, kC);
  setMarkers(4, 1, 4, 1);
  h.press("Cmd_start");
  for (int t = 0; t < 48 + 17; ++t) h.playTick();  // bar 1, 5 ticks into beat 2
  ASSERT_EQ(h.transport().tick(), 17);
  const std::vector<uint8_t> sounding = notesLeftSounding(h.port.words, 0);
  ASSERT_FALSE(sounding.empty());
  h.port.clear();
  h.press("Cmd_start");
  EXPECT_TRUE(h.transport().playing());
  EXPECT_EQ(h.find<QPushButton>("Cmd_start")->text().toStdString(), "■");
  int ticks = 0;
  while (h.transport().playing()) {
    h.playPass();
    ++ticks;
  }
  EXPECT_EQ(ticks, 7);  // ticks 17..23, then the beat ends
  EXPECT_EQ(h.find<QPushButton>("Cmd_start")->text().toStdString(), "▼");
  EXPECT_TRUE(colouredCells().empty());
  EXPECT_TRUE(h.find<QWidget>("Cmd_read")->isVisible());
  EXPECT_EQ(h.bigLabel(), "C");
  // The chord is released at the stop.
  for (uint8_t note : sounding) {
    const uint32_t off = midi::shortMessage(0x80, note, 0);
    EXPECT_NE(std::find(h.port.words.begin(), h.port.words.end(), off), h.port.words.end());
  }
}

TEST_F(PlayTest, AStopInTheLastBeatNeverPreparesTheNextBar) {
  h.put(0, kC);
  h.put(4, kF);
  setMarkers(4, 1, 4, 1);
  h.press("Cmd_start");
  for (int t = 0; t < 48 + 40; ++t) h.playTick();  // bar 1, last beat
  h.press("Cmd_start");
  h.playToEnd();
  EXPECT_EQ(h.transport().orderPos(), 1);
  EXPECT_EQ(h.window->currentPage(), 0);
}

TEST_F(PlayTest, PauseHoldsTheTicksForTenSecondsAndASecondPressRetimes) {
  h.put(0, kC);
  setMarkers(4, 1, 4, 1);
  h.press("Cmd_start");
  for (int t = 0; t < 48 + 6; ++t) h.playTick();  // the chord of bar 1 sounds
  // Re-timed ticks run on the first reading past now + K / T.
  const uint32_t period = h.transport().tickPeriod().wholeMs();

  h.port.clear();
  const uint32_t pressed = h.clock.nowMs();
  h.press("Cmd_pause");
  EXPECT_TRUE(h.transport().paused());
  // The chord is silenced at once: eight Note Offs, and nothing else.
  ASSERT_EQ(h.port.words.size(), 8u);
  for (uint32_t w : h.port.words) EXPECT_EQ(w & 0xF0, 0x80u);
  h.playPass();
  EXPECT_EQ(h.port.times.back(), pressed);
  EXPECT_EQ(h.clock.nowMs(), pressed + 10000 + 1);  // the hold ends by itself
  EXPECT_EQ(h.transport().tick(), 7);

  // Held again, then resumed by the second press: the next tick comes one
  // period later, not after the hold.
  h.press("Cmd_pause");  // paused was left set: this press only re-times
  EXPECT_FALSE(h.transport().paused());
  h.press("Cmd_pause");
  EXPECT_TRUE(h.transport().paused());
  const uint32_t held = h.clock.nowMs();
  h.clock.advance(2000);
  h.press("Cmd_pause");
  h.playPass();
  EXPECT_EQ(h.clock.nowMs(), held + 2000 + period + 1);
  EXPECT_EQ(h.transport().tick(), 8);
}

TEST_F(PlayTest, StopDuringAHoldResumesTheTicksAndStopsAtTheBeat) {
  h.put(0, kC);
  setMarkers(4, 1, 4, 1);
  h.press("Cmd_start");
  for (int t = 0; t < 48 + 10; ++t) h.playTick();
  h.press("Cmd_pause");
  const uint32_t stopped = h.clock.nowMs();
  h.press("Cmd_start");
  h.playPass();
  EXPECT_EQ(h.clock.nowMs(), stopped + h.transport().tickPeriod().wholeMs() + 1);
  h.playPass();
  EXPECT_FALSE(h.transport().playing());
  EXPECT_EQ(h.transport().tick(), 12);
}

TEST_F(PlayTest, AnEmptyPlayRangeIsRefusedAndNothingChanges) {
  h.put(8 * 4, kC);  // bar 9, outside the range 1..8
  setMarkers(72, 1, 8, 1);
  h.port.clear();
  h.press("Cmd_start");
  EXPECT_EQ(h.prompter.messages, std::vector<std::string>{"コード情報がありません中止します"});
  EXPECT_FALSE(h.transport().playing());
  EXPECT_FALSE(h.window->performance().driver().active());
  EXPECT_TRUE(h.port.words.empty());
  EXPECT_EQ(h.find<QPushButton>("Cmd_start")->text().toStdString(), "▼");
  EXPECT_TRUE(h.find<QWidget>("Cmd_clr")->isVisible());
  EXPECT_FALSE(h.find<QWidget>("Cmd_pause")->isEnabled());
  EXPECT_TRUE(h.label("L_cdname_1")->isHidden());
  EXPECT_EQ(h.bigLabel(), "C");
}

// The real thing: the steady clock and the timer on the window's event loop,
// no pass run by hand. Only progress is awaited; nothing here is timed.
TEST(WindowLoop, PlaysOnItsOwnTimerWhileEventsRunAndTheCloseBoxEndsIt) {
  platform::SteadyClock steady;
  WindowHarness h(KOV_TEST_DATA_DIR "/main_window/rhythmp", &steady);
  h.put(0, kC);
  song::setMarkers(h.window->song().settings, song::Markers{4, 0, 0, 1, 4, 1});
  h.choose("L_speed", 45);  // 300: 16 ms a tick
  h.press("Cmd_start");
  ASSERT_TRUE(h.window->performance().driver().active());
  EXPECT_TRUE(QTest::qWaitFor([&] { return h.transport().tick() >= 3; }, 20000));
  h.type("Tx_title", "x");  // the title box works while it plays
  EXPECT_EQ(h.window->song().settings.title, "x");
  EXPECT_TRUE(h.transport().playing());
  h.prompter.saveAnswers.push_back(platform::Prompter::SaveChoice::Discard);
  h.window->close();
  EXPECT_FALSE(h.transport().playing());
  EXPECT_FALSE(h.window->performance().driver().active());
  EXPECT_EQ(h.log, (std::vector<std::string>{"closePort", "endProcess"}));
}

TEST_F(PlayTest, PictureOfThePlayingFace) {
  for (int bar = 0; bar < 8; ++bar) h.put(bar * 4, bar % 2 ? kAm : kG7);
  setMarkers(8, 1, 8, 1);
  h.press("Cmd_start");
  for (int t = 0; t < 48 + 24; ++t) h.playTick();
  const QImage image = h.window->grab().toImage();
  keepPicture(image, "main_window_playing.png");
  EXPECT_EQ(QColor(image.pixel(200, 305)), kLit);                  // cell 2, bar 1 beat 3
  EXPECT_EQ(QColor(image.pixel(14, 252)), QColor(255, 255, 128));  // the band stays
  h.playToEnd();
  keepPicture(h.window->grab().toImage(), "main_window_after_playing.png");
}

}  // namespace
}  // namespace kov::test
