// Faults found by using the window: where the keyboard focus goes when a
// performance ends, how the pause sign is drawn, the shading of the row
// labels while the chart is greyed, and Escape in the tool windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "main_window/band_panel.h"
#include "main_window/coming_chords.h"
#include "main_window/practice.h"
#include "main_window/practice_panel.h"
#include "main_window/songbook_window.h"
#include "song/markers.h"
#include "window_harness.h"

namespace kov::test {
namespace {

constexpr harmony::ChordCell kC{1, 0, 0, 0, 0, 0, 0, 0};

class WindowMends : public ::testing::Test {
 protected:
  WindowMends() {
    patterns::BackingPattern& p = h.pattern();
    p.count = 4;
    p.steps.fill(0);
    p.steps[0] = 100;
    h.window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
  }
  WindowHarness h;
};

TEST_F(WindowMends, AnEndedPerformanceGivesTheFocusBackAndSelectsNothing) {
  h.put(0, kC);
  h.type("Tx_title", "Song");
  song::setMarkers(h.window->song().settings, song::Markers{4, 0, 0, 1, 4, 1});
  auto* title = h.find<QLineEdit>("Tx_title");
  auto* start = h.find<QPushButton>("Cmd_start");

  // Paused and resumed, then run to its end.
  h.press("Cmd_start");
  for (int t = 0; t < 60; ++t) h.playTick();
  h.press("Cmd_pause");
  h.press("Cmd_pause");
  h.playToEnd();
  ASSERT_FALSE(h.transport().playing());
  EXPECT_EQ(QApplication::focusWidget(), start);
  EXPECT_EQ(title->selectedText(), QString());
  keepPicture(h.window->grab().toImage(), "focus_after_paused_performance.png");

  // A key typed now reaches no title: the title stays whole.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
  EXPECT_EQ(h.window->song().settings.title, "Song");

  // Started with the focus on a control that the lock greys: it comes back
  // there, and the title box it passed through keeps no selection.
  QWidget* make = h.find<QWidget>("Cmd_make");
  make->setFocus();
  h.window->clickStart();
  ASSERT_TRUE(h.transport().playing());
  h.playToEnd();
  EXPECT_EQ(QApplication::focusWidget(), make);
  EXPECT_EQ(title->selectedText(), QString());
}

// Dark pixels of the pause button's sign, as (x, y) of each dark pixel.
std::vector<QPoint> signPixels(const QImage& image) {
  std::vector<QPoint> dark;
  // Inside the frame: the button's own border is left out.
  for (int y = 4; y < image.height() - 4; ++y) {
    for (int x = 4; x < image.width() - 4; ++x) {
      if (QColor(image.pixel(x, y)).lightness() < 100) dark.emplace_back(x, y);
    }
  }
  return dark;
}

TEST_F(WindowMends, ThePauseSignStandsUpright) {
  h.put(0, kC);
  song::setMarkers(h.window->song().settings, song::Markers{4, 0, 0, 1, 4, 1});
  h.press("Cmd_start");
  auto* pause = h.find<QPushButton>("Cmd_pause");
  ASSERT_TRUE(pause->isEnabled());
  EXPECT_EQ(pause->text().toStdString(), "∥");
  const QImage image = pause->grab().toImage();
  keepPicture(image, "pause_sign.png");
  const std::vector<QPoint> dark = signPixels(image);
  ASSERT_FALSE(dark.empty());
  // Two upright strokes: every dark row covers the same columns, and the
  // sign is taller than it is wide.
  int top = image.height(), bottom = -1, left = image.width(), right = -1;
  for (const QPoint& p : dark) {
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
    left = std::min(left, p.x());
    right = std::max(right, p.x());
  }
  EXPECT_GT(bottom - top, 2 * (right - left));
  auto columnsOf = [&dark](int y) {
    std::vector<int> columns;
    for (const QPoint& p : dark)
      if (p.y() == y) columns.push_back(p.x());
    return columns;
  };
  const std::vector<int> middle = columnsOf((top + bottom) / 2);
  EXPECT_EQ(columnsOf(top + 2), middle);
  EXPECT_EQ(columnsOf(bottom - 2), middle);
  h.press("Cmd_start");
  h.playToEnd();
}

TEST_F(WindowMends, ShadedRowLabelsKeepTheirShadingWhileTheChartIsGreyed) {
  h.prompter.openPaths.push_back(KOV_TEST_DATA_DIR "/main_window/relative_in_d.kov");
  h.press("Cmd_read");
  ASSERT_TRUE(h.prompter.messages.empty());
  h.press("Cmd_start");
  h.playTick();
  ASSERT_TRUE(h.transport().playing());
  ASSERT_FALSE(h.label("Lbl_sho_0")->isEnabled());
  const QImage during = h.window->grab().toImage();
  keepPicture(during, "shaded_rows_while_playing.png");
  EXPECT_EQ(QColor(during.pixel(11, 270)), QColor(0xDD, 0xDD, 0xDD));  // intro row
  EXPECT_EQ(QColor(during.pixel(11, 334)), QColor(Qt::white));         // bars 5..8
  EXPECT_EQ(QColor(during.pixel(11, 590)), QColor(0xDD, 0xDD, 0xDD));  // ending row
  h.press("Cmd_start");
  h.playToEnd();
}

// Each window its function key opens closes on Escape, from whichever of its
// controls has the keys, and the main window has the keys again, as after
// its close button.
TEST_F(WindowMends, EscapeClosesTheToolWindowsAndTheMainWindowHasTheKeysAgain) {
  struct Case {
    Qt::Key opens;
    QWidget* window;
  };
  for (const Case& c :
       {Case{Qt::Key_F6, &h.window->songbookWindow()},
        Case{Qt::Key_F7, &h.window->practice().panel()}, Case{Qt::Key_F8, &h.window->bandPanel()},
        Case{Qt::Key_F9, &h.window->comingChordsWindow()}}) {
    SCOPED_TRACE(c.window->objectName().toStdString());
    h.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
    QTest::keyClick(QApplication::focusWidget(), c.opens);
    ASSERT_TRUE(c.window->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window));
    // The keys move into it a moment after it is active.
    for (int i = 0; i < 100 && (QApplication::focusWidget() == nullptr ||
                                QApplication::focusWidget()->window() != c.window);
         ++i) {
      QTest::qWait(5);
    }
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr && focus->window() == c.window ? focus : c.window,
                    Qt::Key_Escape);
    EXPECT_FALSE(c.window->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
  }
}

}  // namespace
}  // namespace kov::test
