#include <QCheckBox>

#include <cstdlib>
#include <memory>
#include <vector>

#include "editor_fixture.h"
#include "platform/clock.h"
#include "preview_words.h"

namespace kov::test {
namespace {

class Preview : public EditorFixture {
 protected:
  std::vector<int> shownMarkers() {
    std::vector<int> shown;
    for (int i = 0; i < 96; ++i)
      if (!widget("note_pos", i)->isHidden()) shown.push_back(i);
    return shown;
  }
  Words wordsOfPasses(int passes) {
    port.clear();
    for (int i = 0; i < passes; ++i) previewPass();
    return port.words;
  }

  // Everything the preview disables.
  std::vector<QWidget*> lockedControls() {
    std::vector<QWidget*> all;
    for (int i = 0; i < 96; ++i) {
      all.push_back(widget("note", i));
      all.push_back(widget("notew", i));
    }
    for (int k = 0; k < 40; ++k) {
      all.push_back(widget("Lbl_ptno", k));
      all.push_back(widget("Lbl_ptnm", k));
    }
    for (const char* name : {"Tx_ptnm", "Cmd_read", "Cmd_reg", "Cmd_delete", "Cmd_reset",
                             "Cmd_close", "L_tempo", "L_stick"})
      all.push_back(widget(name));
    return all;
  }
};

TEST_F(Preview, ASingleNoteAtStep0IsStruckThenReleasedAtStep1) {
  clickCell(0);
  port.clear();
  click("Cmd_play");
  EXPECT_EQ(text("Cmd_play"), "■");
  EXPECT_TRUE(editor->previewDriver().active());
  EXPECT_TRUE(port.words.empty());  // nothing sounds before the first step

  previewPass();
  EXPECT_EQ(port.words, join({kClick, kRelease, strike(110)}));
  EXPECT_EQ(port.times.front(), 1001u);  // the first reading past the start
  EXPECT_EQ(shownMarkers(), std::vector<int>{0});
  EXPECT_EQ(wordsOfPasses(1), kRelease);
  EXPECT_EQ(shownMarkers(), std::vector<int>{1});
  // 50 ms a step at 100 with count 4: due at 1050, run on the reading past it.
  EXPECT_EQ(port.times.back(), 1051u);

  port.clear();
  click("Cmd_play");
  EXPECT_EQ(text("Cmd_play"), "▼");
  EXPECT_EQ(port.words, kRelease);
  EXPECT_TRUE(shownMarkers().empty());
  EXPECT_FALSE(editor->previewDriver().active());
}

TEST_F(Preview, AnEmptyGridSendsReleaseOnEveryStepAndClicksOnTheCountGrid) {
  QTest::mouseClick(widget("L_stick"), Qt::RightButton);  // 4 -> 3: a click every 16 steps
  click("Cmd_play");
  Words expected;
  for (int step = 0; step < 96; ++step) {
    if (step % 16 == 0) expected = join({expected, kClick});
    expected = join({expected, kRelease});
  }
  EXPECT_EQ(wordsOfPasses(96), expected);
  EXPECT_EQ(editor->preview().period().numerator, 3666u);
  EXPECT_EQ(editor->preview().period().denominator, 100u);
  click("Cmd_play");
}

TEST_F(Preview, StoppingAfterAFullTurnLeavesNoMarker) {
  click("Cmd_play");
  wordsOfPasses(96);
  ASSERT_EQ(shownMarkers(), std::vector<int>{95});
  click("Cmd_play");
  EXPECT_TRUE(shownMarkers().empty());
}

TEST_F(Preview, ARestartBeginsAtStep0WithTheGridAsItIsThen) {
  clickCell(0);
  clickAt(centreOf(widget("note", 0)));  // height mode
  click("Cmd_play");
  wordsOfPasses(30);

  // The wheel still edits during the preview; it is heard after a restart.
  editor->vbWheelMinus();
  EXPECT_EQ(editor->grid().BuildStepValues()[0], 106);
  EXPECT_EQ(editor->preview().values()[0], 110);
  click("Cmd_play");

  click("Cmd_play");
  EXPECT_EQ(editor->preview().position(), 0);
  EXPECT_EQ(wordsOfPasses(1), join({kClick, kRelease, strike(106)}));
  EXPECT_EQ(shownMarkers(), std::vector<int>{0});
  click("Cmd_play");
}

TEST_F(Preview, ThePreviewLocksTheEditingControlsAndRestoresThemBySlot) {
  click("Lbl_ptno", 2);
  click("Cmd_play");
  for (QWidget* w : lockedControls()) ASSERT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_TRUE(widget("Cmd_play")->isEnabled());
  EXPECT_TRUE(widget("Ch_hanpaku")->isEnabled());

  // Locked controls take no clicks; the check box still does.
  clickCell(50);
  QTest::mouseClick(widget("L_tempo"), Qt::LeftButton);
  click("Cmd_close");
  QTest::mouseClick(widget("Ch_hanpaku"), Qt::LeftButton);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_TRUE(widget("note", 50)->isHidden());
  EXPECT_EQ(text("L_tempo"), "100");
  EXPECT_TRUE(qobject_cast<QCheckBox*>(widget("Ch_hanpaku"))->isChecked());

  click("Cmd_play");
  EXPECT_TRUE(widget("Cmd_read")->isEnabled());
  EXPECT_TRUE(widget("Cmd_reg")->isEnabled());
  EXPECT_TRUE(widget("Cmd_delete")->isEnabled());
  EXPECT_TRUE(widget("Cmd_close")->isEnabled());
  EXPECT_TRUE(widget("notew", 50)->isEnabled());

  click("Lbl_ptno", 5);  // free: only registering
  click("Cmd_play");
  click("Cmd_play");
  EXPECT_FALSE(widget("Cmd_read")->isEnabled());
  EXPECT_TRUE(widget("Cmd_reg")->isEnabled());
  EXPECT_FALSE(widget("Cmd_delete")->isEnabled());
}

TEST_F(Preview, WithoutASelectedSlotTheSlotButtonsStayDisabled) {
  click("Cmd_play");
  click("Cmd_play");
  for (const char* name : {"Cmd_read", "Cmd_reg", "Cmd_delete"})
    EXPECT_FALSE(widget(name)->isEnabled()) << name;
  EXPECT_TRUE(widget("Tx_ptnm")->isEnabled());
}

TEST_F(Preview, ClosingWhilePreviewingStopsReleasesAndCloses) {
  clickCell(0);
  click("Cmd_play");
  wordsOfPasses(3);
  port.clear();
  prompter.answerSave(platform::Prompter::SaveChoice::Discard);  // the note drawn is not registered
  editor->close();                                               // the window's close box
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(port.words, kRelease);
  EXPECT_FALSE(editor->preview().running());
  EXPECT_FALSE(editor->previewDriver().active());

  port.clear();
  clock.advance(1000);
  editor->previewDriver().runPass();
  EXPECT_TRUE(port.words.empty());
}

TEST_F(Preview, ClosingWithoutAPreviewStillReleasesTheChord) {
  port.clear();
  click("Cmd_close");
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(port.words, kRelease);
}

TEST_F(Preview, TheTimerRunsThePreviewOnTheEventLoopWithTheRealClock) {
  platform::SteadyClock steady;
  RecordingPort livePort;
  auto live = std::make_unique<gui::F_make_rhythm>(bank, livePort, list, prompter, steady);
  live->setBankPath(bankPath());
  live->show();
  for (int i = 0; i < 11; ++i)  // down row by row past 50 to 300; count 12: 12 ms a step
    QTest::mouseClick(live->findChild<QWidget*>("L_tempo"), Qt::RightButton);
  QTest::mouseClick(live->findChild<QWidget*>("L_stick"), Qt::RightButton);
  QTest::mouseClick(live->findChild<QWidget*>("Cmd_play"), Qt::LeftButton);
  ASSERT_EQ(live->preview().period().wholeMs(), 12u);
  // Only that the loop advances while events run; its timing is measured elsewhere.
  EXPECT_TRUE(QTest::qWaitFor([&] { return live->preview().position() >= 5; }, 5000));
  QTest::mouseClick(live->findChild<QWidget*>("Cmd_play"), Qt::LeftButton);
  EXPECT_FALSE(live->preview().running());
}

TEST_F(Preview, APictureOfTheWindowForReview) {
  const char* path = std::getenv("KOV_EDITOR_PNG");
  if (path == nullptr) GTEST_SKIP() << "set KOV_EDITOR_PNG to a file name to write the picture";
  bank.slots[5].name = "ボサノバ";
  editor = nullptr;
  openEditor();
  click("Lbl_ptno", 5);
  typeName(QStringLiteral("ボサノバ"));
  clickCell(12);
  for (int i = 0; i < 5; ++i) editor->vbWheelPlus();
  clickCell(30);
  clickAt(centreOf(widget("note", 30)));
  for (int i = 0; i < 8; ++i) editor->vbWheelMinus();
  clickAt(centreOf(widget("note", 30)));
  for (int i = 0; i < 3; ++i) editor->vbWheelPlus();
  clickCell(88);
  for (int i = 0; i < 13; ++i) editor->vbWheelPlus();
  ASSERT_TRUE(editor->grab().save(QString::fromLocal8Bit(path)));
  // And while previewing, next to it.
  click("Cmd_play");
  wordsOfPasses(21);
  ASSERT_TRUE(editor->grab().save(QString::fromLocal8Bit(path) + ".preview.png"));
  click("Cmd_play");
}

}  // namespace
}  // namespace kov::test
