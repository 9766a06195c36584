// Typing chords: the editor over a chart cell, Enter, Escape, names that do
// not read, and how a name becomes a cell in each notation.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "main_window/cell_cursor.h"
#include "main_window/cell_editor.h"
#include "main_window/view_menu.h"
#include "window_harness.h"

namespace kov::test {
namespace {

using harmony::InstrumentView;

TEST(ReadTypedChord, LettersAndDegreesBecomeTheSongsOwnPitches) {
  struct Case {
    const char* text;
    harmony::Notation notation;
    std::array<uint8_t, 8> cell;
  };
  const harmony::Notation absolute{};
  const harmony::Notation inF{true, 5, false, true};
  const Case cases[] = {
      {"Cm7(9)/G", absolute, {1, 1, 0, 1, 1, 0, 0, 8}},
      {"  F#7  ", absolute, {7, 0, 0, 1, 0, 0, 0, 0}},
      {"Bbmaj7", absolute, {11, 0, 0, 2, 0, 0, 0, 0}},
      // A relative song in F: degrees as they are, letters counted from F.
      {"Ⅱm7", inF, {3, 1, 0, 1, 0, 0, 0, 0}},
      {"V7/VII", inF, {8, 0, 0, 1, 0, 0, 0, 12}},
      {"Gm7", inF, {3, 1, 0, 1, 0, 0, 0, 0}},
      {"C7/E", inF, {8, 0, 0, 1, 0, 0, 0, 12}},
      // Read as a B-flat player reads: D sounds C.
      {"D", {false, 0, false, true, InstrumentView::Bb}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"A7/C#", {false, 0, false, true, InstrumentView::Eb}, {1, 0, 0, 1, 0, 0, 0, 5}},
      {"Ⅳ", {true, 5, false, true, InstrumentView::Eb}, {6, 0, 0, 0, 0, 0, 0, 0}},
      {"Ab", {true, 5, false, false, InstrumentView::Eb}, {7, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const gui::TypedChord typed = gui::readTypedChord(QString::fromUtf8(c.text), c.notation);
    ASSERT_EQ(typed.kind, gui::TypedChord::Kind::Chord) << c.text << typed.reason.toStdString();
    EXPECT_EQ(typed.cell.bytes(), c.cell) << c.text;
    EXPECT_TRUE(typed.dropped.isEmpty()) << c.text;
  }
}

TEST(ReadTypedChord, SaysWhyANameDoesNotRead) {
  struct Case {
    const char* text;
    harmony::Notation notation;
    const char* because;
  };
  const Case cases[] = {
      {"Hm7", {}, "「Hm7」はルート音で始まっていません"},
      {"xyz", {}, "はルート音で始まっていません"},
      {"Cm7x", {}, "「Cm7」のあとの「x」が読めません"},
      {"C7/", {}, "「C7」のあとの「/」が読めません"},
      {"Ⅳ7", {}, "ローマ数字のコードは「ルート音を相対音程で指定」の曲でだけ書けます"},
  };
  for (const Case& c : cases) {
    const gui::TypedChord typed = gui::readTypedChord(QString::fromUtf8(c.text), c.notation);
    EXPECT_EQ(typed.kind, gui::TypedChord::Kind::Unreadable) << c.text;
    EXPECT_NE(typed.reason.toStdString().find(c.because), std::string::npos)
        << c.text << ": " << typed.reason.toStdString();
  }
  EXPECT_EQ(gui::readTypedChord(QStringLiteral("  "), {}).kind, gui::TypedChord::Kind::Empty);
  const gui::TypedChord sus2 = gui::readTypedChord(QStringLiteral("Csus2"), {});
  EXPECT_EQ(sus2.kind, gui::TypedChord::Kind::Chord);
  EXPECT_FALSE(sus2.dropped.isEmpty());
  // The dim cell is the diminished seventh itself.
  const gui::TypedChord dim7 = gui::readTypedChord(QStringLiteral("Cdim7"), {});
  EXPECT_EQ(dim7.kind, gui::TypedChord::Kind::Chord);
  EXPECT_TRUE(dim7.dropped.isEmpty()) << dim7.dropped.toStdString();
}

class CellEditorTest : public ::testing::Test {
 protected:
  CellEditorTest() {
    h.window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
  }
  // Keys as the keyboard sends them: each to the widget that has the focus.
  void typeKeys(const QString& text) {
    for (QChar c : text) {
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr);
      if (c.unicode() < 128) {
        QTest::keyClick(focus, c.toLatin1());
      } else {
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), {});
      }
    }
  }
  void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
  QLineEdit* editor() const { return h.find<QLineEdit>("Tx_cell"); }
  QLabel* problem() const { return h.find<QLabel>("Lbl_cellproblem"); }
  const harmony::ChordCell& cell(int i) const {
    return h.window->song().chart.cells[static_cast<size_t>(i)];
  }

  WindowHarness h;
};

TEST_F(CellEditorTest, TypingOnASelectedCellOpensTheEditorAndEnterWritesIt) {
  h.clickCell(5);  // writes the entry chord C, and selects the cell
  ASSERT_EQ(h.window->cursor().cell(), 5);
  typeKeys(QStringLiteral("F7(9)"));
  ASSERT_TRUE(editor()->isVisible());
  EXPECT_EQ(editor()->text(), "F7(9)");
  EXPECT_EQ(editor()->geometry().center().y(), h.cell(5)->geometry().center().y());
  key(Qt::Key_Return);
  EXPECT_FALSE(editor()->isVisible());
  EXPECT_EQ(h.cellText(5), "F7(9)");
  EXPECT_EQ(cell(5).bytes(), (std::array<uint8_t, 8>{6, 0, 0, 1, 1, 0, 0, 0}));

  // The entry lists followed: the big label reads the chord, and a click
  // on another cell writes it again.
  EXPECT_EQ(h.list("L_pos")->selectedRow(), 5);
  EXPECT_EQ(h.list("L_7d")->selectedRow(), 1);
  EXPECT_EQ(h.list("L_9d")->selectedRow(), 1);
  EXPECT_EQ(h.bigLabel(), "F7(9)");
  h.clickCell(20);
  EXPECT_EQ(h.cellText(20), "F7(9)");

  // Enter moved on a beat; typing goes on from there.
  h.clickCell(20);  // empties it again, and selects it
  typeKeys(QStringLiteral("Bbm"));
  key(Qt::Key_Enter);
  EXPECT_EQ(h.cellText(20), "Bbm");
  EXPECT_EQ(h.window->cursor().cell(), 21);
  typeKeys(QStringLiteral("Eb7"));
  key(Qt::Key_Return);
  EXPECT_EQ(h.cellText(21), "Eb7");

  // Each write is one step back.
  QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(h.cellText(21), "");
  EXPECT_EQ(h.cellText(20), "Bbm");
}

TEST_F(CellEditorTest, EscapeAndAClickElsewhereCancel) {
  h.clickCell(3);
  const harmony::ChordCell before = cell(3);
  typeKeys(QStringLiteral("G7"));
  key(Qt::Key_Escape);
  EXPECT_FALSE(editor()->isVisible());
  EXPECT_EQ(cell(3), before);
  EXPECT_EQ(h.cellText(3), "C");
  // The keys are the chart's again: an arrow moves the selection.
  key(Qt::Key_Down);
  EXPECT_EQ(h.window->cursor().cell(), 4);

  typeKeys(QStringLiteral("Am"));
  ASSERT_TRUE(editor()->isVisible());
  h.clickCell(40);
  EXPECT_FALSE(editor()->isVisible());
  EXPECT_TRUE(cell(4).empty());
  EXPECT_EQ(h.cellText(40), "C");

  // A list clicked while the editor is open keeps the focus it took.
  typeKeys(QStringLiteral("D"));
  ASSERT_TRUE(editor()->isVisible());
  h.list("L_3d")->setFocus(Qt::MouseFocusReason);
  EXPECT_FALSE(editor()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), h.list("L_3d"));
}

TEST_F(CellEditorTest, AnUnreadableNameSaysWhyAndStaysForCorrection) {
  h.clickCell(0);
  typeKeys(QStringLiteral("Dm7x"));
  key(Qt::Key_Return);
  ASSERT_TRUE(editor()->isVisible());
  EXPECT_EQ(editor()->text(), "Dm7x");
  ASSERT_TRUE(problem()->isVisible());
  EXPECT_NE(problem()->text().toStdString().find("「x」が読めません"), std::string::npos);
  EXPECT_EQ(h.cellText(0), "C");
  keepPicture(h.window->grab().toImage(), "cell_editor_problem.png");

  // Mending the text hides the note; Enter then writes.
  key(Qt::Key_Backspace);
  EXPECT_FALSE(problem()->isVisible());
  key(Qt::Key_Return);
  EXPECT_FALSE(editor()->isVisible());
  EXPECT_EQ(h.cellText(0), "Dm7");
}

TEST_F(CellEditorTest, AChordTheCellCannotHoldIsShownFirstAndWrittenOnASecondEnter) {
  h.clickCell(0);
  typeKeys(QStringLiteral("Csus2"));
  key(Qt::Key_Return);
  ASSERT_TRUE(problem()->isVisible());
  EXPECT_NE(problem()->text().toStdString().find("Csus2 は Csus4(9) として書きます"),
            std::string::npos)
      << problem()->text().toStdString();
  EXPECT_EQ(h.cellText(0), "C");
  key(Qt::Key_Return);
  EXPECT_FALSE(editor()->isVisible());
  EXPECT_EQ(h.cellText(0), "Csus4(9)");
}

TEST_F(CellEditorTest, ADiminishedSeventhIsWrittenAtOnce) {
  h.clickCell(0);
  typeKeys(QStringLiteral("Cdim7"));
  key(Qt::Key_Return);
  EXPECT_FALSE(problem()->isVisible());
  EXPECT_FALSE(editor()->isVisible());
  EXPECT_EQ(h.cellText(0), "Cdim");
  // The greyed lists came along with the diminished third.
  EXPECT_FALSE(h.list("L_7d")->isEnabled());
}

TEST_F(CellEditorTest, EnterEditsWhatTheCellShowsAndAnEmptyNameEmptiesIt) {
  h.choose("L_pos", 9);
  h.choose("L_3d", 1);
  h.clickCell(7);
  key(Qt::Key_F2);
  ASSERT_TRUE(editor()->isVisible());
  EXPECT_EQ(editor()->text(), "Am");
  EXPECT_EQ(editor()->selectedText(), "Am");
  typeKeys(QStringLiteral("A7"));  // replaces the selection
  key(Qt::Key_Return);
  EXPECT_EQ(h.cellText(7), "A7");

  h.window->cursor().select(7);
  key(Qt::Key_Return);
  ASSERT_TRUE(editor()->isVisible());
  key(Qt::Key_Backspace);
  key(Qt::Key_Return);
  EXPECT_EQ(h.cellText(7), "");
  EXPECT_TRUE(cell(7).empty());
}

TEST_F(CellEditorTest, ARelativeSongTakesDegreesAndLettersInItsKey) {
  h.release("Ch_pos");
  h.choose("L_key", 2);  // D
  h.clickCell(0);        // Ⅰ
  typeKeys(QStringLiteral("Ⅱm7"));
  key(Qt::Key_Return);
  EXPECT_EQ(h.cellText(0), "Ⅱm7");
  EXPECT_EQ(cell(0).root, 3);
  typeKeys(QStringLiteral("A7"));  // the dominant of D
  key(Qt::Key_Return);
  EXPECT_EQ(h.cellText(1), "Ⅴ7");
  EXPECT_EQ(h.list("L_pos")->item(h.list("L_pos")->selectedRow())->text(), "Ⅴ");

  // In the B-flat view the letters are the player's: E reads as concert D, Ⅰ.
  h.window->viewMenu().choose(InstrumentView::Bb);
  h.release("Lbl_soutai");  // letters in the key
  h.window->setFocus();
  h.window->cursor().select(2);
  typeKeys(QStringLiteral("E"));
  key(Qt::Key_Return);
  EXPECT_EQ(h.cellText(2), "E");
  EXPECT_EQ(cell(2).root, 1);
}

TEST_F(CellEditorTest, NoEditorDuringAPerformance) {
  h.clickCell(0);
  h.press("Cmd_start");
  ASSERT_TRUE(h.transport().playing());
  h.window->setFocus();
  typeKeys(QStringLiteral("G"));
  EXPECT_FALSE(editor()->isVisible());
}

TEST_F(CellEditorTest, Picture) {
  h.clickCell(17);
  typeKeys(QStringLiteral("Gm7(9)/C"));
  keepPicture(h.window->grab().toImage(), "cell_editor.png");
  const QRect over = editor()->geometry();
  EXPECT_TRUE(over.intersects(h.cell(17)->geometry()));
  EXPECT_EQ(editor()->text(), "Gm7(9)/C");
}

}  // namespace
}  // namespace kov::test
