// The chord entry panel, the chart click, the notation controls and the
// page tabs, driven with the mouse as a user drives them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "harmony/chord_cell.h"
#include "window_harness.h"

namespace kov::test {
namespace {

using harmony::ChordCell;

class ChartEntryTest : public ::testing::Test {
 protected:
  // Selects one row in each of the named lists, in order.
  void build(std::initializer_list<std::pair<const char*, int>> choices) {
    for (auto [list, row] : choices) h.choose(QString::fromUtf8(list), row);
  }
  const ChordCell& chartCell(int c) const { return h.window->song().chart.cells[c]; }

  WindowHarness h;
};

TEST_F(ChartEntryTest, BigLabelFollowsTheSelections) {
  build({{"L_pos", 3}, {"L_3d", 1}, {"L_7d", 1}});
  EXPECT_EQ(h.bigLabel(), "Ebm7");
  h.release("Lbl_hanon");
  EXPECT_EQ(h.bigLabel(), "D#m7");
  build({{"L_9d", 1}, {"L_base", 8}});
  EXPECT_EQ(h.bigLabel(), "D#m7(9)/G");
}

TEST_F(ChartEntryTest, LeftClicksWriteEmptyAndWriteAgain) {
  build({{"L_pos", 7}, {"L_7d", 1}, {"L_9d", 3}, {"L_base", 3}});
  ASSERT_EQ(h.bigLabel(), "G7(+9)/D");
  const ChordCell written{8, 0, 0, 1, 3, 0, 0, 3};

  h.clickCell(5);
  EXPECT_EQ(h.cellText(5), "G7(+9)/D");
  EXPECT_EQ(chartCell(5), written);

  h.clickCell(5);
  EXPECT_EQ(h.cellText(5), "");
  ChordCell emptied = written;
  emptied.root = 0;  // only the root goes; the other bytes stay
  EXPECT_EQ(chartCell(5), emptied);

  h.clickCell(5);
  EXPECT_EQ(h.cellText(5), "G7(+9)/D");
  EXPECT_EQ(chartCell(5), written);
}

// The click decides from the song's chord and the entry chord, as the window
// shows them, not from what a label happens to read.
TEST_F(ChartEntryTest, AClickDecidesFromTheSongNotFromALabelsText) {
  struct Case {
    const char* what;
    bool holdsEntryChord;  // the cell holds the entry chord before the click
    const char* labelReads;
    bool holdsAfter;
  };
  const Case cases[] = {
      {"a cell holding the chord, its label blanked", true, "", false},
      {"an empty cell whose label reads the chord", false, "C", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(h.bigLabel(), "C");
    if (c.holdsEntryChord != (chartCell(9).root != 0)) h.clickCell(9);
    ASSERT_EQ(chartCell(9).root != 0, c.holdsEntryChord);
    h.cell(9)->setText(QString::fromUtf8(c.labelReads));
    h.clickCell(9);
    EXPECT_EQ(chartCell(9).root != 0, c.holdsAfter);
    EXPECT_EQ(h.cellText(9), c.holdsAfter ? "C" : "");
  }
}

TEST_F(ChartEntryTest, OtherButtonsLeaveTheCellAlone) {
  h.clickCell(0, Qt::RightButton);
  h.clickCell(0, Qt::MiddleButton);
  EXPECT_EQ(h.cellText(0), "");
  EXPECT_EQ(chartCell(0), ChordCell{});

  h.clickCell(0);
  h.clickCell(0, Qt::RightButton);
  EXPECT_EQ(h.cellText(0), "C");
  EXPECT_EQ(chartCell(0).root, 1);
}

TEST_F(ChartEntryTest, ClickOnAnotherChordReplacesIt) {
  h.clickCell(9);
  build({{"L_pos", 5}, {"L_3d", 2}, {"L_7d", 1}});
  h.clickCell(9);
  EXPECT_EQ(h.cellText(9), "F7sus4");
  EXPECT_EQ(chartCell(9), (ChordCell{6, 2, 0, 1, 0, 0, 0, 0}));
}

// The click compares symbols: a cell that reads like the entry chord is
// emptied even when its bytes differ.
TEST_F(ChartEntryTest, SameSymbolEmptiesDespiteOtherBytes) {
  build({{"L_7d", 2}, {"L_3d", 3}});
  h.clickCell(2);
  ASSERT_EQ(h.cellText(2), "Cdim");
  ASSERT_EQ(chartCell(2).seventh, 2);
  build({{"L_3d", 0}, {"L_7d", 1}, {"L_3d", 3}});
  EXPECT_EQ(h.bigLabel(), "Cdim");
  h.clickCell(2);
  EXPECT_EQ(h.cellText(2), "");
  EXPECT_EQ(chartCell(2).root, 0);
  EXPECT_EQ(chartCell(2).seventh, 2);
}

TEST_F(ChartEntryTest, DimAndAugGreyTheUpperListsAndKeepTheirSelections) {
  const QStringList upper = {"L_5d", "L_7d", "L_9d", "L_11d", "L_13d"};
  build({{"L_5d", 1}, {"L_7d", 2}, {"L_9d", 1}, {"L_11d", 2}, {"L_13d", 1}});
  for (int third : {3, 4}) {
    h.choose("L_3d", third);
    for (const QString& name : upper) EXPECT_FALSE(h.list(name)->isEnabled()) << name.toStdString();
    EXPECT_TRUE(h.list("L_pos")->isEnabled());
    EXPECT_TRUE(h.list("L_base")->isEnabled());
  }
  EXPECT_EQ(h.bigLabel(), "Caug");

  h.choose("L_3d", 3);
  h.clickCell(0);
  EXPECT_EQ(h.cellText(0), "Cdim");
  EXPECT_EQ(chartCell(0), (ChordCell{1, 3, 1, 2, 1, 2, 1, 0}));

  h.choose("L_3d", 4);
  h.choose("L_3d", 1);
  for (const QString& name : upper) EXPECT_TRUE(h.list(name)->isEnabled()) << name.toStdString();
  EXPECT_EQ(h.bigLabel(), "CmM7(9)(+11)(13)(-5)");
}

TEST_F(ChartEntryTest, SharpsToggleRedrawsChartAndBigLabel) {
  h.choose("L_pos", 1);
  h.clickCell(0);
  ASSERT_EQ(h.cellText(0), "Db");
  h.release("Lbl_hanon");
  EXPECT_EQ(h.text("Lbl_hanon"), "半音は♭で表示");
  EXPECT_EQ(h.label("Lbl_hanon")->tag(), "1");
  EXPECT_EQ(h.cellText(0), "C#");
  EXPECT_EQ(h.bigLabel(), "C#");
  h.release("Lbl_hanon", Qt::RightButton);  // only a left click toggles
  EXPECT_EQ(h.cellText(0), "C#");
  h.release("Lbl_hanon");
  EXPECT_EQ(h.text("Lbl_hanon"), "半音は♯で表示");
  EXPECT_EQ(h.cellText(0), "Db");
  EXPECT_EQ(h.bigLabel(), "Db");
}

TEST_F(ChartEntryTest, RelativeSwitchRereadsTheStoredCells) {
  for (auto [root, cell] : {std::pair{0, 0}, {5, 4}, {7, 8}}) {
    h.choose("L_pos", root);
    h.clickCell(cell);
  }
  ASSERT_EQ(h.cellText(4), "F");
  const song::ChordChart before = h.window->song().chart;

  h.release("Ch_pos");
  ASSERT_TRUE(h.find<QCheckBox>("Ch_pos")->isChecked());
  EXPECT_TRUE(h.window->song().settings.relative);
  EXPECT_TRUE(h.list("L_key")->isEnabled());
  EXPECT_TRUE(h.label("Lbl_soutai")->isEnabled());
  EXPECT_EQ(h.cellText(0), "Ⅰ");
  EXPECT_EQ(h.cellText(4), "Ⅳ");
  EXPECT_EQ(h.cellText(8), "Ⅴ");
  EXPECT_EQ(h.list("L_pos")->item(0)->text(), "Ⅰ");
  EXPECT_EQ(h.list("L_pos")->selectedRow(), 0);
  EXPECT_EQ(h.bigLabel(), "Ⅰ");
  EXPECT_EQ(h.window->song().chart, before);

  // Key D, shown in letters.
  h.choose("L_key", 2);
  EXPECT_EQ(h.cellText(4), "Ⅳ");  // Roman display does not follow the key
  h.release("Lbl_soutai");
  EXPECT_EQ(h.text("Lbl_soutai"), "相対音程で表示");
  EXPECT_EQ(h.cellText(0), "D");
  EXPECT_EQ(h.cellText(4), "G");
  EXPECT_EQ(h.cellText(8), "A");
  EXPECT_EQ(h.bigLabel(), "D");

  // Off again: the key and the letter display stay for the next time.
  h.release("Ch_pos");
  EXPECT_FALSE(h.list("L_key")->isEnabled());
  EXPECT_FALSE(h.label("Lbl_soutai")->isEnabled());
  EXPECT_EQ(h.cellText(4), "F");
  EXPECT_EQ(h.list("L_key")->selectedRow(), 2);
  h.release("Ch_pos");
  EXPECT_EQ(h.cellText(4), "G");
  EXPECT_EQ(h.text("Lbl_soutai"), "相対音程で表示");
}

TEST_F(ChartEntryTest, RomanToggleHasNoEffectOnAnAbsoluteSong) {
  h.choose("L_pos", 9);
  h.clickCell(0);
  h.release("Ch_pos");
  h.release("Lbl_soutai");  // letters
  h.release("Ch_pos");
  EXPECT_EQ(h.cellText(0), "A");
  EXPECT_EQ(h.bigLabel(), "C");  // the root list went back to its first row
  h.release("Lbl_soutai");       // disabled: nothing happens
  EXPECT_EQ(h.text("Lbl_soutai"), "相対音程で表示");
}

TEST_F(ChartEntryTest, RelistingKeepsTheBassPosition) {
  h.choose("L_pos", 2);
  h.choose("L_base", 7);
  ASSERT_EQ(h.list("L_base")->item(7)->text(), "Gb(F#)");
  h.release("Ch_pos");
  gui::SelectorList* bass = h.list("L_base");
  EXPECT_EQ(bass->count(), 13);
  EXPECT_EQ(bass->selectedRow(), 7);
  EXPECT_EQ(bass->item(7)->text(), "Ⅴb(Ⅳ#)");
  EXPECT_EQ(bass->item(0)->text(), "");
  EXPECT_EQ(h.bigLabel(), "Ⅰ/Ⅴb");
}

TEST_F(ChartEntryTest, PageTabsShowTheirThirdOfTheChart) {
  // Write through page 2 and 3, then read each page back.
  h.release("Lbl_p1_1");
  EXPECT_EQ(h.window->currentPage(), 1);
  h.clickCell(4);  // chart cell 100: second bar of the first row, first beat
  EXPECT_EQ(h.window->song().chart.cells[100].root, 1);
  h.release("Lbl_p1_2");
  h.choose("L_pos", 11);
  h.clickCell(95);
  EXPECT_EQ(h.window->song().chart.cells[287].root, 12);

  const std::vector<std::string> bars = {"49", "53", "57", "61", "65", "69"};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(h.text(QStringLiteral("Lbl_sho_%1").arg(r)), bars[r]);
  EXPECT_EQ(h.cellText(95), "B");
  EXPECT_EQ(h.cellText(4), "");
  EXPECT_EQ(h.label("Lbl_p1_2")->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(h.label("Lbl_p1_2")->palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_EQ(h.label("Lbl_p1_0")->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_EQ(h.label("Lbl_p1_0")->palette().color(QPalette::WindowText), QColor(Qt::white));

  h.release("Lbl_p1_1");
  EXPECT_EQ(h.text("Lbl_sho_0"), "25");
  EXPECT_EQ(h.cellText(4), "C");
  EXPECT_EQ(h.cellText(95), "");

  // The tab already shown redraws and changes nothing else.
  const std::string entry = h.bigLabel();
  h.release("Lbl_p1_1");
  EXPECT_EQ(h.window->currentPage(), 1);
  EXPECT_EQ(h.cellText(4), "C");
  EXPECT_EQ(h.bigLabel(), entry);

  // A right release on a tab is not a click.
  h.release("Lbl_p1_0", Qt::RightButton);
  EXPECT_EQ(h.window->currentPage(), 1);
}

TEST_F(ChartEntryTest, InstrumentTempoAndPatternGoIntoTheSong) {
  h.choose("L_gakki", 4);
  h.choose("L_speed", 14);
  h.choose("L_rhythm", 3);
  const song::SongSettings& s = h.window->song().settings;
  EXPECT_EQ(s.instrument, 4);
  EXPECT_EQ(h.transport().program(), 4);
  EXPECT_EQ(s.tempoIndex, 14);
  EXPECT_EQ(s.pattern, 5);  // the row's slot, not its position
}

TEST_F(ChartEntryTest, ListsKeepTheirRowAgainstRightClicksAndCtrlClicks) {
  gui::SelectorList* l = h.list("L_7d");
  h.choose("L_7d", 2);
  const QPoint onRow = l->visualItemRect(l->item(2)).center();
  QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ControlModifier, onRow);
  EXPECT_EQ(l->selectedRow(), 2);
  QTest::mouseClick(l->viewport(), Qt::RightButton, {}, l->visualItemRect(l->item(1)).center());
  EXPECT_EQ(l->selectedRow(), 2);
  EXPECT_EQ(h.bigLabel(), "CM7");
}

TEST_F(ChartEntryTest, TitleBoxTakesTwentyCharactersWhenTyped) {
  auto* title = h.find<QLineEdit>("Tx_title");
  h.type("Tx_title", QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬ"));
  EXPECT_EQ(title->text().size(), 20);
  EXPECT_EQ(h.window->song().settings.title, "あいうえおかきくけこさしすせそたちつてと");
}

}  // namespace
}  // namespace kov::test
