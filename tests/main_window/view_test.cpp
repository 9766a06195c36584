// The transposed view of the window: names for B-flat, E-flat and F
// instruments in the chart, the entry chord and the chord strip, while the
// song and the sound stay at concert pitch.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <set>

#include "main_window/view_menu.h"
#include "window_harness.h"

namespace kov::test {
namespace {

harmony::ChordCell chord(uint8_t root, uint8_t third = 0, uint8_t seventh = 0, uint8_t bass = 0) {
  harmony::ChordCell c;
  c.root = root;
  c.third = third;
  c.seventh = seventh;
  c.bass = bass;
  return c;
}

class ViewTest : public ::testing::Test {
 protected:
  ViewTest() {
    h.put(0, chord(1));            // C
    h.put(1, chord(8, 0, 1, 12));  // G7/B
    h.put(4, chord(11, 1, 1));     // Bbm7
    h.put(100, chord(6));          // F, on page 2
  }
  // A right click on the strip, then the entry chosen with the mouse.
  void chooseView(const char* entry) {
    QWidget* strip = h.find<QWidget>("L_cdname_0");
    QContextMenuEvent event(QContextMenuEvent::Mouse, strip->rect().center(),
                            strip->mapToGlobal(strip->rect().center()));
    QApplication::sendEvent(strip, &event);
    auto* menu = h.find<QMenu>("mnview");
    ASSERT_TRUE(menu->isVisible());
    QAction* action = h.find<QAction>(entry);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    EXPECT_FALSE(menu->isVisible());
  }
  std::vector<std::string> firstCells() const {
    return {h.cellText(0), h.cellText(1), h.cellText(4)};
  }
  QLabel* note() const { return h.find<QLabel>("Lbl_view"); }

  WindowHarness h;
};

TEST_F(ViewTest, EachInstrumentReadsTheChartAboveConcertPitch) {
  struct Case {
    const char* entry;
    std::vector<std::string> cells;
    std::string entryChord;
    std::string note;
  };
  const Case cases[] = {
      {"mnview_Bb", {"D", "A7/Db", "Cm7"}, "D", "B♭管の表記"},
      {"mnview_Eb", {"A", "E7/Ab", "Gm7"}, "A", "E♭管の表記"},
      {"mnview_F", {"G", "D7/Gb", "Fm7"}, "G", "F管の表記"},
      {"mnview_C", {"C", "G7/B", "Bbm7"}, "C", ""},
  };
  const song::Song concert = h.window->song();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    chooseView(c.entry);
    EXPECT_EQ(firstCells(), c.cells);
    EXPECT_EQ(h.bigLabel(), c.entryChord);
    EXPECT_EQ(note()->isVisible(), !c.note.empty());
    if (!c.note.empty()) {
      EXPECT_EQ(note()->text().toStdString(), c.note);
    }
    EXPECT_TRUE(h.find<QAction>(c.entry)->isChecked());
    // Only the names: the song is as it was.
    EXPECT_EQ(h.window->song(), concert);
  }
}

TEST_F(ViewTest, OtherPagesAndTheNotationTogglesKeepTheView) {
  chooseView("mnview_Bb");
  h.release("Lbl_p1_1");
  EXPECT_EQ(h.cellText(4), "G");
  h.release("Lbl_hanon");
  h.release("Lbl_p1_0");
  EXPECT_EQ(h.cellText(1), "A7/C#");
  // A relative song in Roman degrees reads the same for every instrument;
  // in letters its key moves with the instrument.
  h.release("Ch_pos");
  EXPECT_EQ(h.cellText(1), "Ⅴ7/Ⅶ");
  h.release("Lbl_soutai");
  EXPECT_EQ(h.cellText(1), "A7/C#");
  h.choose("L_key", 5);  // F: Ⅴ7/Ⅶ is C7/E, read as D7/F#
  EXPECT_EQ(h.cellText(1), "D7/F#");
}

TEST_F(ViewTest, AClickWritesTheConcertChordAndEmptiesWhatReadsTheSame) {
  chooseView("mnview_Eb");
  h.choose("L_pos", 2);  // D, read as B
  EXPECT_EQ(h.bigLabel(), "B");
  h.clickCell(8);
  EXPECT_EQ(h.cellText(8), "B");
  EXPECT_EQ(h.window->song().chart.cells[8].root, 3);
  h.clickCell(8);
  EXPECT_EQ(h.cellText(8), "");
  EXPECT_TRUE(h.window->song().chart.cells[8].empty());
}

TEST_F(ViewTest, TheStripReadsTransposedWhileTheSoundStaysAtConcertPitch) {
  chooseView("mnview_Bb");
  h.press("Cmd_start");
  ASSERT_TRUE(h.transport().playing());
  // The count bar, then bar 1: the C of bar 1 sounds as C and reads D.
  std::set<std::string> shown;
  for (int tick = 0; tick < 60 && h.playTick(); ++tick) {
    for (int k = 0; k < 5; ++k) shown.insert(h.text(QStringLiteral("L_cdname_%1").arg(k)));
  }
  EXPECT_TRUE(shown.count("D"));
  EXPECT_TRUE(shown.count("Cm7"));
  EXPECT_FALSE(shown.count("C"));
  std::set<int> struck;
  for (uint32_t w : h.port.words) {
    if ((w & 0xF0) == 0x90 && (w >> 16 & 0xFF) > 0 && (w & 0x0F) == 0) struck.insert(w >> 8 & 0x7F);
  }
  EXPECT_TRUE(struck.count(60)) << "C sounds as C";
  EXPECT_FALSE(struck.count(62));

  // The view is not changed while it plays.
  QWidget* strip = h.find<QWidget>("L_cdname_0");
  QContextMenuEvent event(QContextMenuEvent::Mouse, strip->rect().center(),
                          strip->mapToGlobal(strip->rect().center()));
  QApplication::sendEvent(strip, &event);
  EXPECT_FALSE(h.find<QMenu>("mnview")->isVisible());
}

TEST_F(ViewTest, Picture) {
  h.choose("L_pos", 7);
  h.choose("L_7d", 1);
  chooseView("mnview_Bb");
  const QImage image = h.window->grab().toImage();
  keepPicture(image, "main_window_bb_view.png");
  // The note sits on the pale band, drawn in the window's text colour.
  const QRect noteRect = note()->geometry();
  bool dark = false;
  for (int x = noteRect.left(); x <= noteRect.right(); ++x) {
    for (int y = noteRect.top(); y <= noteRect.bottom(); ++y) {
      if (qGray(image.pixel(x, y)) < 100) dark = true;
    }
  }
  EXPECT_TRUE(dark);
}

}  // namespace
}  // namespace kov::test
