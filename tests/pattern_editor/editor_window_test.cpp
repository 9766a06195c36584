#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "patterns/pattern_file.h"

namespace kov::test {
namespace {

using Editor = EditorFixture;

TEST_F(Editor, TheWindowHasItsCaptionSizeAndFont) {
  EXPECT_EQ(editor->windowTitle().toStdString(), "バッキングパターン作成");
  EXPECT_EQ(editor->size(), QSize(785, 337));
  EXPECT_EQ(editor->minimumSize(), editor->maximumSize());
  EXPECT_EQ(editor->font().family().toStdString(), "ＭＳ ゴシック");
  EXPECT_EQ(editor->font().pixelSize(), 12);  // 9 pt
  EXPECT_EQ(QFontInfo(editor->font()).family().toStdString(), "IPAGothic");
  EXPECT_EQ(widget("Lbl_readno")->font().pixelSize(), 29);   // 21.75 pt
  EXPECT_EQ(widget("note_pos", 0)->font().pixelSize(), 11);  // 8.25 pt
  EXPECT_EQ(editor->focusWidget(), widget("Tx_ptnm"));
}

TEST_F(Editor, EveryControlStandsAtItsPlaceWithItsCaption) {
  struct Place {
    const char* name;
    int left, top, width, height;
    const char* caption;
  };
  const Place places[] = {
      {"Lbl_ptno_0", 8, 8, 17, 17, "1"},
      {"Lbl_ptnm_0", 24, 8, 177, 17, "バッキングなし"},
      {"Lbl_ptno_12", 200, 40, 17, 17, "13"},
      {"Lbl_ptnm_2", 24, 40, 177, 17, "8ビート"},
      {"Lbl_ptno_39", 584, 152, 17, 17, "40"},
      {"Lbl_ptnm_39", 600, 152, 177, 17, ""},
      {"Lbl_readno", 8, 176, 41, 33, ""},
      {"Lbl_ptnml", 48, 176, 177, 17, "パターン名"},
      {"Tx_ptnm", 48, 192, 177, 18, ""},
      {"Cmd_read", 232, 176, 57, 33, "読込"},
      {"Cmd_reg", 296, 176, 57, 33, "登録"},
      {"Cmd_delete", 360, 176, 57, 33, "消去"},
      {"Cmd_reset", 424, 176, 57, 33, "クリア"},
      {"Label4", 488, 176, 41, 17, "ﾃﾝﾎﾟ"},
      {"L_tempo", 528, 176, 33, 17, "100"},
      {"Label5", 560, 176, 41, 17, "ｶｳﾝﾄ"},
      {"L_stick", 600, 176, 33, 17, "4"},
      {"Ch_hanpaku", 488, 194, 145, 17, "半拍先のコードを弾く"},
      {"Cmd_play", 640, 176, 73, 33, "▼"},
      {"Cmd_close", 720, 176, 57, 33, "閉じる"},
      {"l_setinfo", 16, 218, 41, 17, "←→"},
      {"notew_0", 8, 232, 9, 55, ""},
      {"notew_95", 768, 232, 9, 55, ""},
      {"note_pos_10", 88, 286, 9, 9, "▲"},
      {"Label3_0", 8, 216, 385, 17, "1小節目"},
      {"Label3_1", 392, 216, 385, 17, "2小節目"},
      {"Label2_0", 8, 296, 97, 17, "1/4"},
      {"Label2_5", 488, 296, 97, 17, "2/4"},
      {"Label2_7", 680, 296, 97, 17, "4/4"},
      {"Label1_0", 8, 312, 129, 17, "1/3"},
      {"Label1_4", 520, 312, 129, 17, "2/3"},
      {"Label1_5", 648, 312, 129, 17, "3/3"},
  };
  for (const Place& p : places) {
    QWidget* w = widget(p.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), QRect(p.left, p.top, p.width, p.height)) << p.name;
    EXPECT_EQ(shownText(w), p.caption) << p.name;
  }
  auto* half = qobject_cast<QCheckBox*>(widget("Ch_hanpaku"));
  EXPECT_FALSE(half->isChecked());
  for (const char* name : {"Cmd_read", "Cmd_reg", "Cmd_delete"})
    EXPECT_FALSE(widget(name)->isEnabled()) << name;
  for (int i = 0; i < 96; ++i) {
    EXPECT_TRUE(widget("note", i)->isHidden()) << i;
    EXPECT_TRUE(widget("note_pos", i)->isHidden()) << i;
  }
}

TEST_F(Editor, SelectingASlotHighlightsItAndSetsTheButtons) {
  click("Lbl_ptno", 2);
  EXPECT_EQ(editor->targetSlot(), 2);
  EXPECT_TRUE(widget("Cmd_read")->isEnabled());
  EXPECT_TRUE(widget("Cmd_reg")->isEnabled());
  EXPECT_TRUE(widget("Cmd_delete")->isEnabled());
  EXPECT_TRUE(widget("Lbl_ptno", 2)->autoFillBackground());
  EXPECT_TRUE(widget("Lbl_ptnm", 2)->autoFillBackground());

  click("Lbl_ptnm", 5);  // a free slot
  EXPECT_EQ(editor->targetSlot(), 5);
  EXPECT_FALSE(widget("Cmd_read")->isEnabled());
  EXPECT_TRUE(widget("Cmd_reg")->isEnabled());
  EXPECT_FALSE(widget("Cmd_delete")->isEnabled());
  EXPECT_FALSE(widget("Lbl_ptno", 2)->autoFillBackground());
  EXPECT_FALSE(widget("Lbl_ptnm", 2)->autoFillBackground());
  EXPECT_TRUE(widget("Lbl_ptno", 5)->autoFillBackground());

  // The pair stands out in the selection colours; the pair before it is as
  // plain as every other slot.
  const QImage picture = editor->grab().toImage();
  if (const char* folder = std::getenv("KOV_PICTURE_DIR")) {
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + "/editor_selected_slot.png"));
  }
  const QColor highlight = editor->palette().color(QPalette::Active, QPalette::Highlight);
  const QColor plain = editor->palette().color(QPalette::Active, QPalette::Window);
  ASSERT_NE(highlight, plain);
  auto inside = [&](const char* name, int k) {
    const QWidget* label = widget(name, k);
    return QColor(picture.pixel(label->geometry().topLeft() + QPoint(label->width() - 4, 4)));
  };
  EXPECT_EQ(inside("Lbl_ptno", 5), highlight);
  EXPECT_EQ(inside("Lbl_ptnm", 5), highlight);
  EXPECT_EQ(inside("Lbl_ptno", 2), plain);
  EXPECT_EQ(inside("Lbl_ptnm", 2), plain);
  EXPECT_EQ(widget("Lbl_ptno", 5)->palette().color(QPalette::WindowText),
            editor->palette().color(QPalette::Active, QPalette::HighlightedText));

  // A right click is no click.
  QTest::mouseClick(widget("Lbl_ptno", 2), Qt::RightButton);
  EXPECT_EQ(editor->targetSlot(), 5);
}

TEST_F(Editor, Slot0CanBeReadButNotRegisteredNorDeleted) {
  const patterns::PatternBank before = bank;
  click("Lbl_ptno", 0);
  auto* name = qobject_cast<QLineEdit*>(widget("Tx_ptnm"));
  name->setText("何か");
  click("Cmd_reg");
  click("Cmd_delete");
  EXPECT_EQ(prompter.shown,
            (std::vector<std::string>{"message: [No1]バッキングなしは登録変更禁止です",
                                      "message: [No1]バッキングなしは消去禁止です"}));
  EXPECT_EQ(bank, before);
  EXPECT_FALSE(bankFileExists());

  prompter.answer(true);
  click("Cmd_read");
  EXPECT_EQ(prompter.shown.back(), "question: [No1]バッキングなしを読込みます");
  EXPECT_EQ(text("Tx_ptnm"), "バッキングなし");
  EXPECT_EQ(text("Lbl_readno"), "1");
}

TEST_F(Editor, ANewNoteRegistersAs110AndTheListFollows) {
  click("Lbl_ptno", 3);
  typeName(QStringLiteral("ワルツ"));
  clickCell(0);
  prompter.answer(true);
  click("Cmd_reg");
  EXPECT_EQ(prompter.shown, std::vector<std::string>{"question: [No4]に新規登録します"});

  const patterns::BackingPattern& slot = bank.slots[3];
  EXPECT_EQ(slot.name, "ワルツ");
  EXPECT_EQ(slot.steps[0], 110);
  for (int i = 1; i < 96; ++i) ASSERT_EQ(slot.steps[i], patterns::kRest) << i;
  EXPECT_EQ(slot.count, 4);
  EXPECT_FALSE(slot.wrapsAround);
  EXPECT_FALSE(slot.halfBeatAhead);
  EXPECT_EQ(text("Lbl_ptnm_3"), "ワルツ");
  EXPECT_EQ(text("Lbl_readno"), "4");
  for (const char* name : {"Cmd_read", "Cmd_reg", "Cmd_delete"})
    EXPECT_TRUE(widget(name)->isEnabled()) << name;

  // Saved whole, the list refilled and its selection (slot 2) kept.
  const std::vector<std::pair<std::string, int>> rows = {
      {"バッキングなし", 0}, {"8ビート", 2}, {"ワルツ", 3}};
  EXPECT_EQ(list.rows, rows);
  EXPECT_EQ(list.selected, 1);
  patterns::PatternBank reread;
  ListBoxDouble rereadList;
  ASSERT_TRUE(patterns::LoadPatternBank(reread, rereadList, bankPath()).ok());
  EXPECT_EQ(reread, bank);
}

TEST_F(Editor, AnUntouchedGridRegistersAs96RestsWithTheShownSettings) {
  click("Lbl_ptno", 4);
  typeName(QStringLiteral("空"));
  QTest::mouseClick(widget("L_stick"), Qt::LeftButton);  // 4 -> 6
  QTest::mouseClick(widget("Ch_hanpaku"), Qt::LeftButton);
  prompter.answer(true);
  click("Cmd_reg");
  const patterns::BackingPattern& slot = bank.slots[4];
  for (int i = 0; i < 96; ++i) ASSERT_EQ(slot.steps[i], patterns::kRest) << i;
  EXPECT_EQ(slot.count, 6);
  EXPECT_TRUE(slot.halfBeatAhead);
}

TEST_F(Editor, RegisteringAsksBeforeOverwritingAndRefusesAnEmptyName) {
  click("Lbl_ptno", 5);
  click("Cmd_reg");
  EXPECT_EQ(prompter.shown, std::vector<std::string>{"message: パターン名を入力してください"});

  prompter.shown.clear();
  click("Lbl_ptnm", 2);
  typeName(QStringLiteral("新"));
  clickCell(30);
  const patterns::PatternBank before = bank;
  prompter.answer(false);
  click("Cmd_reg");
  EXPECT_EQ(prompter.shown, std::vector<std::string>{"question: [No3]8ビートに上書きします"});
  EXPECT_EQ(bank, before);
  EXPECT_EQ(text("Lbl_ptnm_2"), "8ビート");
  EXPECT_FALSE(bankFileExists());

  prompter.answer(true);
  click("Cmd_reg");
  EXPECT_EQ(bank.slots[2].name, "新");
  EXPECT_EQ(bank.slots[2].steps[30], 110);
  EXPECT_FALSE(bank.slots[2].halfBeatAhead);
  EXPECT_TRUE(bankFileExists());
}

TEST_F(Editor, ReadingASlotAsksAndFillsTheEditor) {
  click("Lbl_ptno", 2);
  prompter.answer(false);
  click("Cmd_read");
  EXPECT_EQ(prompter.shown, std::vector<std::string>{"question: [No3]8ビートを読込みます"});
  EXPECT_EQ(text("Tx_ptnm"), "");
  EXPECT_TRUE(widget("note", 0)->isHidden());

  prompter.answer(true);
  click("Cmd_read");
  EXPECT_EQ(text("Tx_ptnm"), "8ビート");
  EXPECT_EQ(text("L_stick"), "8");
  EXPECT_EQ(text("Lbl_readno"), "3");
  EXPECT_TRUE(qobject_cast<QCheckBox*>(widget("Ch_hanpaku"))->isChecked());
  QWidget* box = widget("note", 6);
  EXPECT_FALSE(box->isHidden());
  EXPECT_EQ(box->geometry(), QRect(56, 287 - 50, 9, 50));  // 101 halved
  EXPECT_EQ(box->palette().color(QPalette::Window), QColor(255, 192, 192));

  // Registering it again writes the odd values one lower.
  prompter.answer(true);
  click("Cmd_reg");
  EXPECT_EQ(bank.slots[2].steps[6], 100);
  EXPECT_EQ(bank.slots[2].count, 8);
  EXPECT_TRUE(bank.slots[2].halfBeatAhead);
}

TEST_F(Editor, DeletingKeepsTheGridAndRegisteringAgainRestoresTheSlot) {
  click("Lbl_ptno", 2);
  prompter.answer(true);
  click("Cmd_read");
  prompter.shown.clear();

  prompter.answer(true);
  click("Cmd_delete");
  EXPECT_EQ(prompter.shown, std::vector<std::string>{"question: [No3]8ビートを消去します"});
  EXPECT_EQ(bank.slots[2].name, "");
  EXPECT_EQ(bank.slots[2].steps[0], 101);  // a free slot keeps its data
  EXPECT_EQ(text("Lbl_ptnm_2"), "");
  EXPECT_FALSE(widget("Cmd_read")->isEnabled());
  EXPECT_FALSE(widget("Cmd_delete")->isEnabled());
  EXPECT_TRUE(widget("Cmd_reg")->isEnabled());
  EXPECT_EQ(text("Tx_ptnm"), "8ビート");
  EXPECT_EQ(text("Lbl_readno"), "3");
  EXPECT_FALSE(widget("note", 6)->isHidden());
  EXPECT_EQ(list.rows, (std::vector<std::pair<std::string, int>>{{"バッキングなし", 0}}));
  EXPECT_EQ(list.selected, 0);
  EXPECT_TRUE(bankFileExists());

  prompter.answer(true);
  click("Cmd_reg");
  EXPECT_EQ(prompter.shown.back(), "question: [No3]に新規登録します");
  EXPECT_EQ(bank.slots[2].name, "8ビート");
  EXPECT_EQ(bank.slots[2].steps[6], 100);
  EXPECT_EQ(list.rows.back(), (std::pair<std::string, int>{"8ビート", 2}));
}

TEST_F(Editor, AFailedSaveIsReportedAndTheBankKeepsTheChange) {
  editor->setBankPath(dir.filePath("missing/folder/rhythmp").toStdString());
  click("Lbl_ptno", 7);
  typeName(QStringLiteral("x"));
  prompter.answer(true);
  click("Cmd_reg");
  ASSERT_EQ(prompter.shown.size(), 2u);
  EXPECT_EQ(prompter.shown[1].rfind("message: エラーが発生しました(", 0), 0u) << prompter.shown[1];
  EXPECT_EQ(bank.slots[7].name, "x");
  EXPECT_EQ(text("Lbl_ptnm_7"), "x");
}

TEST_F(Editor, ClearingAsksAndKeepsTheSettings) {
  click("Lbl_ptno", 2);
  prompter.answer(true);
  click("Cmd_read");
  QTest::mouseClick(widget("L_tempo"), Qt::LeftButton);
  clickAt(centreOf(widget("note", 6)));  // selected already? no: selects it
  clickAt(centreOf(widget("note", 6)));  // switches to height
  ASSERT_EQ(text("l_setinfo"), "↑↓");

  prompter.answer(false);
  click("Cmd_reset");
  EXPECT_EQ(prompter.shown.back(), "question: 現在編集中のバッキング情報は破棄されます");
  EXPECT_FALSE(widget("note", 6)->isHidden());

  prompter.answer(true);
  click("Cmd_reset");
  EXPECT_EQ(editor->grid().BuildStepValues(), gui::NoteGrid().BuildStepValues());
  for (int i = 0; i < 96; ++i) ASSERT_TRUE(widget("note", i)->isHidden()) << i;
  EXPECT_EQ(text("Lbl_readno"), "");
  EXPECT_EQ(text("Tx_ptnm"), "");
  EXPECT_EQ(text("L_stick"), "8");
  EXPECT_EQ(text("L_tempo"), "105");
  EXPECT_TRUE(qobject_cast<QCheckBox*>(widget("Ch_hanpaku"))->isChecked());
  EXPECT_EQ(text("l_setinfo"), "↑↓");
  EXPECT_EQ(editor->targetSlot(), 2);
}

TEST_F(Editor, TempoAndCountStepOnEveryButtonRelease) {
  struct Case {
    const char* label;
    Qt::MouseButton button;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      // The rows of the tempo list, round past either end.
      {"L_tempo", Qt::LeftButton, {"105", "110"}},
      {"L_tempo", Qt::RightButton, {"105", "100"}},
      {"L_tempo",
       Qt::MiddleButton,
       {"95", "90", "85", "80", "75", "70", "65", "60", "55", "50", "300", "290"}},
      {"L_tempo",
       Qt::LeftButton,
       {"300", "50", "55", "60", "65", "70", "75", "80", "85", "90", "95", "100"}},
      {"L_stick", Qt::LeftButton, {"6", "8", "12", "2", "3", "4"}},
      {"L_stick", Qt::RightButton, {"3", "2", "12", "8", "6", "4"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    for (size_t i = 0; i < c.seen.size(); ++i) {
      QTest::mouseClick(widget(c.label), c.button);
      seen.push_back(text(c.label));
    }
    EXPECT_EQ(seen, c.seen) << c.label << " button " << c.button;
  }
  // A press alone steps nothing; the release does.
  QTest::mousePress(widget("L_stick"), Qt::LeftButton);
  EXPECT_EQ(text("L_stick"), "4");
  QTest::mouseRelease(widget("L_stick"), Qt::LeftButton);
  EXPECT_EQ(text("L_stick"), "6");
}

TEST_F(Editor, ACountReadFromADamagedSlotStepsBackOntoTheCycle) {
  bank.slots[9].name = "odd";
  bank.slots[9].count = 5;
  click("Lbl_ptno", 9);
  prompter.answer(true);
  click("Cmd_read");
  EXPECT_EQ(text("L_stick"), "5");
  QTest::mouseClick(widget("L_stick"), Qt::LeftButton);
  EXPECT_EQ(text("L_stick"), "6");
}

TEST_F(Editor, NotesAreMadeSelectedAndSwitchedWithTheMouse) {
  clickCell(10);
  QWidget* ten = widget("note", 10);
  EXPECT_FALSE(ten->isHidden());
  EXPECT_EQ(ten->geometry(), QRect(88, 232, 9, 55));
  EXPECT_EQ(ten->palette().color(QPalette::Window), QColor(255, 128, 128));

  clickCell(30);
  EXPECT_EQ(ten->palette().color(QPalette::Window), QColor(255, 192, 192));
  EXPECT_EQ(widget("note", 30)->palette().color(QPalette::Window), QColor(255, 128, 128));

  clickAt(centreOf(ten));  // selects 10
  EXPECT_EQ(editor->grid().pattern().selectedStep, 10);
  EXPECT_EQ(text("l_setinfo"), "←→");
  clickAt(centreOf(ten));  // switches the mode
  EXPECT_EQ(text("l_setinfo"), "↑↓");
  QTest::mouseClick(editor->windowHandle(), Qt::RightButton, {}, centreOf(ten));
  EXPECT_EQ(text("l_setinfo"), "↑↓");
  clickAt(centreOf(widget("note", 30)));
  EXPECT_EQ(text("l_setinfo"), "↑↓");
}

TEST_F(Editor, ACellInsideANoteTakesNoNewNote) {
  clickCell(10);
  for (int i = 0; i < 3; ++i) editor->vbWheelPlus();
  clickAt(centreOf(widget("note", 10)));  // height mode
  for (int i = 0; i < 5; ++i) editor->vbWheelMinus();
  QWidget* box = widget("note", 10);
  ASSERT_EQ(box->geometry(), QRect(88, 242, 33, 45));
  const gui::StepValues before = editor->grid().BuildStepValues();

  // Above the lowered box the click reaches the cell of step 12.
  clickAt(widget("notew", 12)->mapTo(editor.get(), QPoint(4, 3)));
  EXPECT_EQ(editor->grid().BuildStepValues(), before);
  EXPECT_TRUE(widget("note", 12)->isHidden());
  EXPECT_EQ(editor->grid().pattern().selectedStep, 10);
}

TEST_F(Editor, AWrappingNoteGoesWithADoubleClickOnItsTail) {
  clickCell(90);
  for (int i = 0; i < 7; ++i) wheelAt("Tx_ptnm", 1);
  QWidget* tail = widget("note", 0);
  ASSERT_FALSE(tail->isHidden());
  EXPECT_EQ(tail->geometry(), QRect(8, 232, 17, 55));
  EXPECT_EQ(widget("note", 90)->geometry(), QRect(728, 232, 49, 55));
  EXPECT_EQ(tail->palette().color(QPalette::Window), QColor(255, 128, 128));

  // The press that begins the double-click finds the note selected: it
  // switches the mode; the double-click then deletes note and tail.
  doubleClickAt(centreOf(tail));
  EXPECT_TRUE(tail->isHidden());
  EXPECT_TRUE(widget("note", 90)->isHidden());
  EXPECT_FALSE(editor->grid().pattern().wrapsAround);
  EXPECT_EQ(text("l_setinfo"), "↑↓");
  EXPECT_EQ(editor->grid().BuildStepValues(), gui::NoteGrid().BuildStepValues());
}

TEST_F(Editor, AWrappingSlotReadsBackWithItsTail) {
  clickCell(90);
  for (int i = 0; i < 9; ++i) editor->vbWheelPlus();  // 90..95 and 0..3
  click("Lbl_ptno", 6);
  typeName(QStringLiteral("wrap"));
  prompter.answer(true);
  click("Cmd_reg");
  ASSERT_TRUE(bank.slots[6].wrapsAround);

  prompter.answer(true);
  click("Cmd_reset");
  prompter.answer(true);
  click("Cmd_read");
  EXPECT_EQ(widget("note", 0)->geometry(), QRect(8, 232, 33, 55));
  EXPECT_EQ(widget("note", 90)->geometry(), QRect(728, 232, 49, 55));
  EXPECT_EQ(editor->grid().pattern().wrapStart, 90);
  EXPECT_EQ(editor->grid().pattern().lengths[90], 10);
  EXPECT_EQ(editor->grid().BuildStepValues(), bank.slots[6].steps);
}

TEST_F(Editor, EachWheelEventMakesOneEditWhateverItsDelta) {
  struct Case {
    int delta;
    int lengthChange;
  };
  for (Case c : {Case{120, 1}, Case{480, 1}, Case{1, 1}, Case{0, 1}, Case{-120, -1}, Case{-960, -1},
                 Case{-1, -1}}) {
    for (bool heightMode : {false, true}) {
      prompter.answer(true);
      editor->ClearEditorPattern();
      clickCell(40);
      for (int i = 0; i < 9; ++i) editor->vbWheelPlus();
      if (heightMode) {
        clickAt(centreOf(widget("note", 40)));
        for (int i = 0; i < 5; ++i) editor->vbWheelMinus();
      }
      const int length = editor->grid().pattern().lengths[40];
      const int height = editor->grid().box(40).height;
      widget("Tx_ptnm")->setFocus();
      // Over the name box, which has the focus, and over the note itself.
      wheel(centreOf(widget("Tx_ptnm")), QPoint(0, c.delta));
      wheel(centreOf(widget("note", 40)), QPoint(0, c.delta));
      if (heightMode) {
        EXPECT_EQ(editor->grid().box(40).height, height + 4 * c.lengthChange) << c.delta;
        EXPECT_EQ(editor->grid().pattern().lengths[40], length);
      } else {
        EXPECT_EQ(editor->grid().pattern().lengths[40], length + 2 * c.lengthChange) << c.delta;
      }
      if (heightMode) clickAt(centreOf(widget("note", 40)));  // back to length mode
    }
  }
}

TEST_F(Editor, TheWheelNeedsASelectedNoteAndAVerticalTurn) {
  wheelAt("Tx_ptnm", 1);
  EXPECT_EQ(editor->grid().BuildStepValues(), gui::NoteGrid().BuildStepValues());

  clickCell(20);
  const QPoint over = centreOf(widget("Tx_ptnm"));
  wheel(over, QPoint(120, 0));                   // tilted sideways
  wheel(over, QPoint(0, 0), {}, Qt::ScrollEnd);  // the end mark of a touchpad scroll
  EXPECT_EQ(editor->grid().pattern().lengths[20], 1);
  wheel(over, QPoint(120, 0), Qt::AltModifier);  // Alt turns the wheel sideways
  EXPECT_EQ(editor->grid().pattern().lengths[20], 2);
}

TEST_F(Editor, TheWheelIsLetGoWhenTheWindowCloses) {
  clickCell(20);
  QWindow* window = editor->windowHandle();
  prompter.answerSave(platform::Prompter::SaveChoice::Discard);
  editor->close();
  QWheelEvent event(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(window, &event);
  EXPECT_EQ(editor->grid().pattern().lengths[20], 1);
}

TEST_F(Editor, ALongNameFromTheBankStaysWholeButTypingStopsAt14) {
  bank.slots[8].name = "とても長いパターンの名前ですよ十七字";
  click("Lbl_ptno", 8);
  prompter.answer(true);
  click("Cmd_read");
  EXPECT_EQ(text("Tx_ptnm"), bank.slots[8].name);

  prompter.answer(true);
  click("Cmd_reset");
  QTest::keyClicks(widget("Tx_ptnm"), QStringLiteral("abcdefghijklmnopq"));
  EXPECT_EQ(text("Tx_ptnm"), "abcdefghijklmn");
}

TEST_F(Editor, ReturnInTheNameBoxPressesNoButton) {
  click("Lbl_ptno", 2);
  QTest::keyClick(widget("Tx_ptnm"), Qt::Key_Return);
  EXPECT_TRUE(prompter.shown.empty());
  EXPECT_TRUE(editor->isVisible());
}

// Escape closes as the close button does; work not registered is asked
// about first, whichever way the window is closed.
TEST_F(Editor, ClosingWithUnregisteredWorkAsks) {
  using Choice = platform::Prompter::SaveChoice;
  const std::string question = "save question: 編集中のパターンは登録していません。登録しますか？";
  click("Lbl_ptno", 2);  // choosing a slot is no work
  QTest::keyClick(widget("Tx_ptnm"), Qt::Key_Escape);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_TRUE(prompter.shown.empty());

  struct Case {
    const char* step;
    std::function<void()> close;
  };
  const Case closes[] = {
      {"Escape", [&] { QTest::keyClick(widget("Tx_ptnm"), Qt::Key_Escape); }},
      {"close button", [&] { click("Cmd_close"); }},
      {"close box", [&] { editor->close(); }},
  };
  for (const Case& c : closes) {
    editor->show();
    clickCell(30);
    prompter.shown.clear();
    prompter.answerSave(Choice::Cancel);
    c.close();
    EXPECT_TRUE(editor->isVisible()) << c.step;
    EXPECT_EQ(prompter.shown, std::vector<std::string>{question}) << c.step;
    EXPECT_FALSE(widget("note", 30)->isHidden()) << c.step;
    prompter.answerSave(Choice::Discard);
    c.close();
    EXPECT_FALSE(editor->isVisible()) << c.step;
  }

  // Register from the question: the slot's own question, then closed.
  editor->show();
  QTest::keyClicks(widget("Tx_ptnm"), QStringLiteral("mine"));
  prompter.answerSave(Choice::Save);
  prompter.answer(true);  // "[No3]... に上書きします"
  click("Cmd_close");
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(bank.slots[2].name, "mine");
  EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(Editor, APatternNameTheFileCannotHoldIsAskedAbout) {
  click("Lbl_ptno", 5);
  clickCell(0);
  for (QChar c : QStringLiteral("Café")) {
    QTest::sendKeyEvent(QTest::Click, widget("Tx_ptnm"), Qt::Key_unknown, QString(c), {});
  }
  prompter.answer(true);   // register into the slot
  prompter.answer(false);  // not with "?" for é
  click("Cmd_reg");
  ASSERT_EQ(prompter.shown.size(), 2u);
  EXPECT_NE(prompter.shown[1].find("é"), std::string::npos) << prompter.shown[1];
  EXPECT_EQ(bank.slots[5].name, "");
  EXPECT_TRUE(editor->hasUnsavedWork());

  prompter.answer(true);
  prompter.answer(true);
  click("Cmd_reg");
  EXPECT_EQ(bank.slots[5].name, "Café");
  EXPECT_FALSE(editor->hasUnsavedWork());
}

}  // namespace
}  // namespace kov::test
