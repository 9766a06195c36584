// The window's practice: its settings by keyboard, kept between runs and
// shown while on; the loop of chosen bars; the key shown as it moves; what
// the window sends against the player given the same options.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <set>

#include "main_window/cell_cursor.h"
#include "main_window/coming_chords.h"
#include "main_window/practice.h"
#include "main_window/practice_bars.h"
#include "main_window/practice_panel.h"
#include "main_window/practice_settings.h"
#include "main_window/song_history.h"
#include "playback/transport.h"
#include "song/song_file.h"
#include "window_harness.h"

namespace kov::test {
namespace {

using harmony::ChordCell;

ChordCell chordOf(uint8_t root) {
  return {root, 0, 0, 0, 0, 0, 0, 0};
}

class PracticeWindowTest : public ::testing::Test {
 protected:
  PracticeWindowTest() {
    // Each test starts from the settings of a first run.
    gui::storePracticeSettings({});
    h = std::make_unique<WindowHarness>();
    h->window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(h->window.get()));
    h->window->setFocus();
  }
  ~PracticeWindowTest() override { gui::storePracticeSettings({}); }

  void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : h->window.get(), k, mods);
  }
  gui::Practice& practice() const { return h->window->practice(); }
  gui::PracticePanel& panel() const { return practice().panel(); }
  QLabel* note() const { return practice().note(); }

  // A chord in the first beat of each of the first `bars` bars, C, D, E ...
  void fillBars(int bars) {
    for (int b = 0; b < bars; ++b) h->put(4 * b, chordOf(static_cast<uint8_t>(1 + (2 * b) % 12)));
  }

  std::unique_ptr<WindowHarness> h;
};

TEST_F(PracticeWindowTest, OffByDefaultAndEverySettingIsReachedByKeyboardAndKept) {
  EXPECT_EQ(practice().settings(), gui::PracticeSettings{});
  EXPECT_FALSE(note()->isVisible());
  EXPECT_EQ(practice().options().countInBars, 1);
  EXPECT_FALSE(practice().options().loops());

  key(Qt::Key_F7);
  ASSERT_TRUE(panel().isVisible());
  // The practice window takes the keys (the window test waits for it).
  for (int i = 0; i < 100 && QApplication::activeWindow() != &panel(); ++i) QTest::qWait(5);
  ASSERT_EQ(QApplication::activeWindow(), &panel());

  // Each control by its Alt key, then changed from the keyboard.
  struct Case {
    Qt::Key alt;
    QWidget* control;
    std::vector<Qt::Key> presses;
    std::function<bool(const gui::PracticeSettings&)> took;
    const char* shown;  // a part of the note on the band
  };
  const Case cases[] = {
      {Qt::Key_K,
       panel().keyStepList(),
       {Qt::Key_Down},
       [](const gui::PracticeSettings& s) { return s.keyStep == gui::KeyStep::kFourthUp; },
       "キー 4度上へ"},
      {Qt::Key_T,
       panel().tempoStepBox(),
       {Qt::Key_Up, Qt::Key_Up},
       [](const gui::PracticeSettings& s) { return s.tempoStepRows == 2; },
       "テンポ +2段(300まで)"},
      {Qt::Key_M,
       panel().topTempoList(),
       {Qt::Key_Home, Qt::Key_Down},
       [](const gui::PracticeSettings& s) { return s.topTempoRow == 1; },
       "テンポ +2段(55まで)"},
      {Qt::Key_C,
       panel().countInList(),
       {Qt::Key_Down},
       [](const gui::PracticeSettings& s) { return s.countInBars == 2; },
       "カウント 2小節"},
      {Qt::Key_N,
       panel().loopTimesBox(),
       {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up},
       [](const gui::PracticeSettings& s) { return s.loopTimes == 3; },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    QTest::keyClick(&panel(), c.alt, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), c.control)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "none");
    for (Qt::Key k : c.presses) key(k);
    EXPECT_TRUE(c.took(practice().settings()));
    EXPECT_TRUE(c.took(gui::loadPracticeSettings())) << "kept in the config file at once";
    EXPECT_TRUE(note()->isVisible());
    EXPECT_TRUE(note()->text().contains(QString::fromUtf8(c.shown)))
        << note()->text().toStdString();
  }
  // The options a performance takes.
  const playback::PerformanceOptions o = practice().options();
  EXPECT_EQ(o.keyStepSemitones, 5);
  EXPECT_EQ(o.tempoStepRows, 2);
  EXPECT_EQ(o.topTempoRow, 1);
  EXPECT_EQ(o.countInBars, 2);

  // The next run starts with them.
  const gui::PracticeSettings kept = practice().settings();
  h.reset();
  h = std::make_unique<WindowHarness>();
  EXPECT_EQ(practice().settings(), kept);
  EXPECT_EQ(panel().countInList()->currentIndex(), 1);
  EXPECT_TRUE(note()->isVisible());
}

TEST_F(PracticeWindowTest, BarsAreChosenByShiftArrowShiftClickOrADragAndLoopedByKeyboard) {
  gui::PracticeBars& bars = practice().bars();
  struct Case {
    const char* what;
    std::function<void()> choose;
    int first, last;
  };
  const Case cases[] = {
      {"Shift+Right three times from bar 2",
       [&] {
         h->window->cursor().select(4);
         h->window->setFocus();
         for (int i = 0; i < 3; ++i) key(Qt::Key_Right, Qt::ShiftModifier);
       },
       1, 4},
      {"Shift+Left from bar 3, back past the anchor",
       [&] {
         h->window->cursor().select(8);
         h->window->setFocus();
         key(Qt::Key_Left, Qt::ShiftModifier);
         key(Qt::Key_Left, Qt::ShiftModifier);
       },
       0, 2},
      {"Shift+Down across the bar line",
       [&] {
         h->window->cursor().select(3);
         h->window->setFocus();
         key(Qt::Key_Down, Qt::ShiftModifier);
       },
       0, 1},
      {"a click, then Shift+click four bars on",
       [&] {
         QTest::mouseClick(h->cell(16), Qt::LeftButton, Qt::ControlModifier);
         QTest::mouseClick(h->cell(28), Qt::LeftButton, Qt::ShiftModifier);
       },
       4, 7},
      {"a drag from the bar numbers of row 2 to row 3",
       [&] {
         QWidget* from = h->find<QWidget>("Lbl_sho_1");
         QWidget* to = h->find<QWidget>("Lbl_sho_2");
         QTest::mousePress(from, Qt::LeftButton);
         const QPoint over = from->mapFromGlobal(to->mapToGlobal(to->rect().center()));
         QTest::mouseRelease(from, Qt::LeftButton, {}, over);
       },
       4, 11},
  };
  const song::Song before = h->window->song();
  const int steps = h->window->history().steps();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bars.clearSelection();
    c.choose();
    ASSERT_TRUE(bars.hasSelection());
    EXPECT_EQ(bars.selectedFirst(), c.first);
    EXPECT_EQ(bars.selectedLast(), c.last);
    h->window->setFocus();
    QTest::keySequence(h->window.get(), QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_EQ(bars.loopFirst(), c.first);
    EXPECT_EQ(bars.loopLast(), c.last);
    EXPECT_TRUE(
        note()->text().contains(QStringLiteral("ループ %1〜%2").arg(c.first + 1).arg(c.last + 1)));
    // A plain move lets the chosen bars go and keeps the loop.
    key(Qt::Key_Down);
    EXPECT_FALSE(bars.hasSelection());
    EXPECT_TRUE(bars.hasLoop());
  }
  // Nothing of it is the song's: no chord written, no step to undo.
  EXPECT_EQ(h->window->song().chart.cells, before.chart.cells);
  EXPECT_EQ(h->window->history().steps(), steps);
  QTest::keySequence(h->window.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
  EXPECT_FALSE(bars.hasLoop());
  EXPECT_FALSE(note()->isVisible());
  // Without chosen bars, the bar of the selected cell.
  h->window->cursor().select(21);
  QTest::keySequence(h->window.get(), QKeySequence(Qt::CTRL | Qt::Key_L));
  EXPECT_EQ(bars.loopFirst(), 5);
  EXPECT_EQ(bars.loopLast(), 5);
}

TEST_F(PracticeWindowTest, ALoopPlaysItsBarsUntilSpaceStopsItAtTheNextBeatAndLeavesTheSong) {
  fillBars(8);
  const std::string written = song::formatSongFile(h->window->song());
  const song::Song before = h->window->song();
  const int steps = h->window->history().steps();
  practice().bars().setLoop(2, 3);  // bars 3 and 4

  h->window->setFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(h->transport().playing());
  std::set<int> lit;
  int ticks = 0;
  for (; ticks < 48 * (1 + 2 * 6) + 7; ++ticks) {
    ASSERT_TRUE(h->playTick());
    if (playback::isBar(h->transport().entry())) lit.insert(h->transport().litCell());
  }
  // Bars 3 and 4 only: cells 8..15, and the sixth pass has begun... and goes on.
  EXPECT_EQ(*lit.begin(), 8);
  EXPECT_EQ(*lit.rbegin(), 15);
  EXPECT_EQ(h->text("Lbl_chocnt"), "7");
  key(Qt::Key_Space);
  int after = 0;
  while (h->playTick()) ++after;
  EXPECT_LE(after, 12) << "stopped at the next beat";
  EXPECT_FALSE(h->transport().playing());
  // Saved now, the song is the file written before the practice, byte for byte.
  EXPECT_EQ(song::formatSongFile(h->window->song()), written);
  EXPECT_EQ(h->window->song().chart.cells, before.chart.cells);
  EXPECT_EQ(h->window->history().steps(), steps);
}

// The window plays what the player plays with the same options, and its
// chart shows each chorus in the key it is played in.
TEST_F(PracticeWindowTest, TheWindowSendsThePlayersStreamAndShowsTheKeyItPlays) {
  fillBars(4);
  auto& st = h->window->song().settings;
  st.endBar = 4;
  st.playTo = 4;
  st.choruses = 3;
  h->window->markers().showMarkers(st);
  gui::PracticeSettings settings;
  settings.keyStep = gui::KeyStep::kFourthUp;
  settings.tempoStepRows = 4;
  settings.countInBars = 2;
  practice().setSettings(settings);

  h->window->setFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(h->transport().playing());
  std::vector<std::string> firstCell;  // what cell 0 shows in each chorus
  std::string chorus;
  while (h->transport().playing()) {
    h->playPass();
    if (h->text("Lbl_chocnt") != chorus) {
      chorus = h->text("Lbl_chocnt");
      firstCell.push_back(h->cellText(0));
    }
  }
  // The count-in shows the song, then C, F and Bb; after it the song again.
  EXPECT_EQ(firstCell, (std::vector<std::string>{"C", "C", "F", "Bb"}));
  EXPECT_EQ(h->cellText(0), "C");

  // The same song and options without a window.
  RecordingPort port(h->clock);
  playback::StoredTransportView view;
  playback::Transport alone(h->window->song(), h->bank, port, view);
  alone.setOptions(gui::performanceOptions(settings, -1, -1, 1));
  ASSERT_EQ(alone.clickStart(0), playback::StartClick::kStarted);
  while (alone.running()) alone.PlayTick();
  EXPECT_EQ(h->port.words, port.words);
}

TEST_F(PracticeWindowTest, TheComingChordsFollowThePerformanceInLargeTypeAndSpaceStopsIt) {
  fillBars(4);  // C, D, E, F# on the first beats
  key(Qt::Key_F9);
  gui::ComingChordsWindow& coming = h->window->comingChordsWindow();
  ASSERT_TRUE(coming.isVisible());
  for (int i = 0; i < 100 && QApplication::activeWindow() != &coming; ++i) QTest::qWait(5);
  ASSERT_EQ(QApplication::activeWindow(), &coming);
  EXPECT_EQ(coming.nowLabel()->text().toStdString(), "—");
  QTest::keyClick(&coming, Qt::Key_Space);
  ASSERT_TRUE(h->transport().playing());
  for (int t = 0; t < 48 + 12; ++t) ASSERT_TRUE(h->playTick());
  EXPECT_EQ(coming.nowLabel()->text().toStdString(), "C");
  EXPECT_EQ(coming.nextLabel()->text().toStdString(), "次 D  (3拍後)");
  EXPECT_EQ(coming.infoLabel()->text().toStdString(), "1小節目  コーラス 1");
  // Read from across the room: the chord far larger than the window's own type.
  EXPECT_GT(coming.nowLabel()->font().pixelSize(), 100);
  QTest::keyClick(&coming, Qt::Key_Space);
  while (h->playTick()) {
  }
  EXPECT_FALSE(h->transport().playing());
  EXPECT_EQ(coming.infoLabel()->text().toStdString(), "演奏していません");
}

}  // namespace
}  // namespace kov::test
