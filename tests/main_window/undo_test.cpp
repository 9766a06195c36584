// Undo and redo of the song through the keys, over edits made with the
// window's own controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <vector>

#include "main_window/song_history.h"
#include "window_harness.h"

namespace kov::test {
namespace {

const std::string kRelativeSong = KOV_TEST_DATA_DIR "/main_window/relative_in_d.kov";

class UndoTest : public ::testing::Test {
 protected:
  UndoTest() {
    h.window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
    // Keys go to the window itself, not to a text field.
    h.window->setFocus();
  }

  void undo() { QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z)); }
  void redo() {
    QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  }
  void redoY() { QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::Key_Y)); }

  // The bar menu entry `name` chosen on row label k of the page shown.
  void barMenu(int k, const char* name) {
    h.release(QStringLiteral("Lbl_sho_%1").arg(k), Qt::RightButton);
    auto* menu = h.find<QMenu>("mnsho");
    auto* action = h.find<QAction>(name);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  }
  // What the controls show agrees with the song.
  void expectShown(const song::Song& s) {
    for (int i = 0; i < 96; ++i) {
      const harmony::ChordCell& c =
          s.chart.cells[static_cast<size_t>(h.window->currentPage() * 96 + i)];
      EXPECT_EQ(h.cell(i)->text().isEmpty(), c.empty()) << "cell label " << i;
    }
    EXPECT_EQ(h.text("Lbl_last"), std::to_string(s.settings.endBar));
    EXPECT_EQ(h.text("Lbl_intro"), std::to_string(s.settings.introBars));
    EXPECT_EQ(h.text("Lbl_cho"), std::to_string(s.settings.choruses));
    EXPECT_EQ(h.text("Lbl_stick"), s.settings.countMode ? "全体" : "曲前");
    EXPECT_EQ(h.find<QLineEdit>("Tx_title")->text().toStdString(), s.settings.title);
    EXPECT_EQ(h.list("L_gakki")->selectedRow(), s.settings.instrument);
    EXPECT_EQ(h.list("L_speed")->selectedRow(), s.settings.tempoIndex);
    EXPECT_EQ(h.find<QCheckBox>("Ch_pos")->isChecked(), s.settings.relative);
    EXPECT_EQ(h.text("Lbl_fn"), s.filePath);
    EXPECT_EQ(h.transport().program(), s.settings.instrument);
  }

  WindowHarness h;
};

TEST_F(UndoTest, WalksEveryKindOfEditBackToTheStartAndForwardAgain) {
  std::vector<song::Song> snapshots{h.window->song()};
  std::vector<std::string> names;
  const auto done = [&](const char* what) {
    ASSERT_NE(h.window->song(), snapshots.back()) << what << " changed nothing";
    snapshots.push_back(h.window->song());
    names.push_back(what);
  };

  h.clickCell(0);
  done("cell write");
  h.choose("L_pos", 5);
  h.clickCell(5);
  done("second cell write");
  h.clickCell(5);
  done("cell emptied");
  h.release("Lbl_intro", Qt::RightButton);
  done("intro stepped down");
  h.release("Lbl_stick");
  done("count mode");
  barMenu(0, "mncp");
  barMenu(2, "mnpst");
  done("paste (the copy itself is no edit)");
  barMenu(0, "mndel");
  done("delete");
  h.choose("L_gakki", 24);
  done("instrument");
  h.choose("L_speed", 10);
  done("tempo");
  h.choose("L_rhythm", 2);
  done("pattern");
  h.type("Tx_title", QStringLiteral("Blues"));
  done("title, typed letter by letter");
  h.window->setFocus();
  h.release("Ch_pos");
  done("relative on");
  h.choose("L_key", 7);
  done("key");
  h.prompter.answers.push_back(true);
  h.press("Cmd_clr");
  done("clear");
  h.prompter.saveAnswers.push_back(platform::Prompter::SaveChoice::Discard);
  h.prompter.openPaths.push_back(kRelativeSong);
  h.press("Cmd_read");
  ASSERT_TRUE(h.prompter.messages.empty()) << h.prompter.messages[0];
  done("read over the edited song");

  // One step per edit: the letters of the title joined into one.
  EXPECT_EQ(h.window->history().steps(), static_cast<int>(names.size()));

  for (size_t i = snapshots.size() - 1; i > 0; --i) {
    undo();
    ASSERT_EQ(h.window->song(), snapshots[i - 1]) << "undoing " << names[i - 1];
    expectShown(snapshots[i - 1]);
  }
  undo();  // nothing left: the song stays as it started
  EXPECT_EQ(h.window->song(), snapshots[0]);

  for (size_t i = 1; i < snapshots.size(); ++i) {
    if (i % 2)
      redo();
    else
      redoY();
    ASSERT_EQ(h.window->song(), snapshots[i]) << "redoing " << names[i - 1];
    expectShown(snapshots[i]);
  }
}

TEST_F(UndoTest, ANewEditAfterUndoDropsTheStepsAhead) {
  h.clickCell(0);
  h.clickCell(1);
  const song::Song one = [&] {
    undo();
    return h.window->song();
  }();
  h.clickCell(2);
  redo();  // nothing ahead any more
  EXPECT_TRUE(h.window->song().chart.cells[1].empty());
  EXPECT_FALSE(h.window->song().chart.cells[2].empty());
  undo();
  EXPECT_EQ(h.window->song(), one);
}

TEST_F(UndoTest, KeepsAtLeastAHundredSteps) {
  const song::Song start = h.window->song();
  // 120 edits: every cell of page 1 written, then 24 of them emptied again.
  for (int i = 0; i < 96; ++i) h.clickCell(i);
  for (int i = 0; i < 24; ++i) h.clickCell(i);
  for (int i = 0; i < 120; ++i) undo();
  EXPECT_EQ(h.window->song(), start);
}

TEST_F(UndoTest, SavingIsNoStepAndKeepsTheNameThroughUndo) {
  h.clickCell(0);
  const std::string path = h.pathInFolder("one.kov");
  h.prompter.savePaths.push_back(path);
  h.press("Cmd_save");
  ASSERT_EQ(h.window->song().filePath, path);
  EXPECT_EQ(h.window->history().steps(), 1);
  undo();
  EXPECT_TRUE(h.window->song().chart.cells[0].empty());
  // The song is still the one saved under that name.
  EXPECT_EQ(h.window->song().filePath, path);
  EXPECT_EQ(h.text("Lbl_fn"), path);
}

TEST_F(UndoTest, UndoingAReadGivesBackTheFileNameBeforeIt) {
  h.clickCell(0);
  h.prompter.saveAnswers.push_back(platform::Prompter::SaveChoice::Discard);
  h.prompter.openPaths.push_back(kRelativeSong);
  h.press("Cmd_read");
  undo();
  EXPECT_EQ(h.window->song().filePath, "");
  EXPECT_EQ(h.text("Lbl_fn"), "");
  EXPECT_FALSE(h.window->song().chart.cells[0].empty());
}

TEST_F(UndoTest, TheTitleFieldKeepsItsOwnUndoKeys) {
  h.clickCell(0);
  QLineEdit* title = h.find<QLineEdit>("Tx_title");
  title->setFocus();
  QTest::keyClicks(title, QStringLiteral("Take"));
  QTest::keySequence(title, QKeySequence(Qt::CTRL | Qt::Key_Z));
  // The field took its own Ctrl+Z; the chart kept its chord.
  EXPECT_FALSE(h.window->song().chart.cells[0].empty());
  EXPECT_EQ(title->text(), QString());
  EXPECT_EQ(h.window->song().settings.title, "");
}

TEST_F(UndoTest, NothingIsUndoneDuringAPerformance) {
  h.clickCell(0);
  h.clickCell(1);
  h.press("Cmd_start");
  ASSERT_TRUE(h.transport().playing());
  const song::Song playing = h.window->song();
  undo();
  EXPECT_EQ(h.window->song(), playing);
  h.press("Cmd_start");
  h.playToEnd();
  ASSERT_FALSE(h.transport().playing());
  undo();
  EXPECT_TRUE(h.window->song().chart.cells[1].empty());
  EXPECT_FALSE(h.window->song().chart.cells[0].empty());
}

}  // namespace
}  // namespace kov::test
