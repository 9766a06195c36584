// The window's keys, as real key events: the shortcuts, the selected cell
// and the text fields that keep their own keys.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "main_window/cell_cursor.h"
#include "window_harness.h"

namespace kov::test {
namespace {

class KeysTest : public ::testing::Test {
 protected:
  KeysTest() {
    h.window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
    h.window->setFocus();
  }
  // A key pressed where the focus is, as the keyboard sends it.
  void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : h.window.get(), k, mods);
  }
  void keys(const QKeySequence& sequence) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keySequence(focus ? focus : h.window.get(), sequence);
  }
  int selected() const { return h.window->cursor().cell(); }
  QWidget* frame() const { return h.find<QWidget>("Sel_cell"); }

  WindowHarness h;
};

TEST_F(KeysTest, SpaceStartsAndStopsAndPPausesOnlyDuringAPerformance) {
  h.clickCell(0);
  key(Qt::Key_P);  // the pause button is greyed: nothing
  EXPECT_FALSE(h.transport().paused());
  key(Qt::Key_Space);
  ASSERT_TRUE(h.transport().playing());
  key(Qt::Key_P);
  EXPECT_TRUE(h.transport().paused());
  key(Qt::Key_P);
  EXPECT_FALSE(h.transport().paused());
  // The start button's rule: a stop is asked for and comes at the next beat.
  key(Qt::Key_Space);
  h.playToEnd(20);
  EXPECT_FALSE(h.transport().playing());
  EXPECT_EQ(h.find<QPushButton>("Cmd_start")->text(), "▼");
}

TEST_F(KeysTest, SpaceOnAnEmptyChartSaysWhyAsTheButtonDoes) {
  key(Qt::Key_Space);
  EXPECT_FALSE(h.transport().playing());
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  EXPECT_EQ(h.prompter.messages[0], "コード情報がありません中止します");
}

TEST_F(KeysTest, CtrlOAndCtrlSOpenTheFileDialogsExceptDuringAPerformance) {
  h.prompter.openPaths.push_back("");
  keys(QKeySequence(Qt::CTRL | Qt::Key_O));
  ASSERT_EQ(h.prompter.openDialogs.size(), 1u);
  EXPECT_EQ(h.prompter.openDialogs[0].title, "ファイルを開く");

  h.clickCell(0);
  const std::string path = h.pathInFolder("keys.kov");
  h.prompter.savePaths.push_back(path);
  keys(QKeySequence(Qt::CTRL | Qt::Key_S));
  ASSERT_EQ(h.prompter.saveDialogs.size(), 1u);
  EXPECT_EQ(h.window->song().filePath, path);

  key(Qt::Key_Space);
  ASSERT_TRUE(h.transport().playing());
  keys(QKeySequence(Qt::CTRL | Qt::Key_O));
  keys(QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(h.prompter.openDialogs.size(), 1u);
  EXPECT_EQ(h.prompter.saveDialogs.size(), 1u);
}

TEST_F(KeysTest, PageKeysTurnThePagesUpToTheFirstAndLast) {
  key(Qt::Key_PageDown);
  EXPECT_EQ(h.window->currentPage(), 1);
  EXPECT_EQ(h.text("Lbl_sho_0"), "25");
  key(Qt::Key_PageDown);
  key(Qt::Key_PageDown);
  EXPECT_EQ(h.window->currentPage(), 2);
  key(Qt::Key_PageUp);
  key(Qt::Key_PageUp);
  key(Qt::Key_PageUp);
  EXPECT_EQ(h.window->currentPage(), 0);

  h.clickCell(0);
  key(Qt::Key_Space);
  ASSERT_TRUE(h.transport().playing());
  key(Qt::Key_PageDown);  // the tabs are greyed while it plays
  EXPECT_EQ(h.window->currentPage(), 0);
}

TEST_F(KeysTest, ArrowsMoveByBeatAndBarTabByBarAcrossPages) {
  struct Move {
    int from;  // chart cell
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int to;
  };
  const Move moves[] = {
      {0, Qt::Key_Down, {}, 1},
      {3, Qt::Key_Down, {}, 4},
      {4, Qt::Key_Up, {}, 3},
      {0, Qt::Key_Up, {}, 0},
      {1, Qt::Key_Right, {}, 5},
      {5, Qt::Key_Left, {}, 1},
      {1, Qt::Key_Left, {}, 1},
      {286, Qt::Key_Right, {}, 286},
      {287, Qt::Key_Down, {}, 287},
      {6, Qt::Key_Tab, {}, 8},
      {6, Qt::Key_Tab, Qt::ShiftModifier, 4},
      {4, Qt::Key_Tab, Qt::ShiftModifier, 0},
      {95, Qt::Key_Down, {}, 96},
      {96, Qt::Key_Up, {}, 95},
      {93, Qt::Key_Tab, {}, 96},
      {285, Qt::Key_Tab, {}, 284},
  };
  for (const Move& m : moves) {
    h.window->ShowPage(m.from / 96);
    h.window->cursor().select(m.from);
    h.window->setFocus();
    key(m.key, m.mods);
    EXPECT_EQ(selected(), m.to) << "from " << m.from << " key " << m.key;
    EXPECT_EQ(h.window->currentPage(), m.to / 96) << "from " << m.from;
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(frame()->geometry().center(), h.cell(m.to % 96)->geometry().center());
  }
  // The frame hides while another page is shown and comes back with it.
  key(Qt::Key_PageUp);
  EXPECT_FALSE(frame()->isVisible());
  key(Qt::Key_PageDown);
  EXPECT_TRUE(frame()->isVisible());
}

TEST_F(KeysTest, AClickSelectsTheCellAndTakesTheKeysFromAList) {
  h.choose("L_pos", 3);
  h.list("L_pos")->setFocus();
  h.clickCell(9);
  EXPECT_EQ(selected(), 9);
  key(Qt::Key_Down);
  EXPECT_EQ(selected(), 10);
  // The list kept its selection: the arrow went to the chart.
  EXPECT_EQ(h.list("L_pos")->selectedRow(), 3);
  // Right and middle clicks neither write nor select.
  h.clickCell(20, Qt::RightButton);
  EXPECT_EQ(selected(), 10);
}

TEST_F(KeysTest, DeleteEmptiesTheSelectedCellAsAClickWouldAndUndoBringsItBack) {
  h.choose("L_pos", 7);
  h.choose("L_7d", 1);
  h.clickCell(2);
  const harmony::ChordCell written = h.window->song().chart.cells[2];
  key(Qt::Key_Delete);
  EXPECT_EQ(h.cellText(2), "");
  EXPECT_EQ(h.window->song().chart.cells[2].root, 0);
  // The other bytes stay, as the click that empties a cell leaves them.
  EXPECT_EQ(h.window->song().chart.cells[2].seventh, written.seventh);
  keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(h.window->song().chart.cells[2], written);
  EXPECT_EQ(h.cellText(2), "G7");

  key(Qt::Key_Space);
  ASSERT_TRUE(h.transport().playing());
  key(Qt::Key_Delete);
  EXPECT_EQ(h.window->song().chart.cells[2], written);
}

TEST_F(KeysTest, ShortcutsNeverFireWhileATextFieldHasTheFocus) {
  h.clickCell(0);
  QLineEdit* title = h.find<QLineEdit>("Tx_title");
  title->setFocus();
  QTest::keyClicks(title, QStringLiteral("Pop Song"));
  QTest::keyClick(title, Qt::Key_PageDown);
  QTest::keySequence(title, QKeySequence(Qt::CTRL | Qt::Key_S));
  QTest::keySequence(title, QKeySequence(Qt::CTRL | Qt::Key_O));
  QTest::keyClick(title, Qt::Key_Delete);
  EXPECT_EQ(title->text(), "Pop Song");
  EXPECT_EQ(h.window->song().settings.title, "Pop Song");
  EXPECT_FALSE(h.transport().playing());
  EXPECT_FALSE(h.window->song().chart.cells[0].empty());
  EXPECT_EQ(h.window->currentPage(), 0);
  EXPECT_TRUE(h.prompter.openDialogs.empty());
  EXPECT_TRUE(h.prompter.saveDialogs.empty());

  // Out of the field, the same keys are the window's again.
  h.window->setFocus();
  key(Qt::Key_PageDown);
  EXPECT_EQ(h.window->currentPage(), 1);
}

}  // namespace
}  // namespace kov::test
