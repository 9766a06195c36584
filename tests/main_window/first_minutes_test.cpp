// A new user's first minutes in the window, driven as they drive it: keys
// sent to whatever has the focus, clicks on the controls, and the questions
// that keep their work from being lost.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

#include "gui_support/file_text.h"
#include "gui_support/language.h"
#include "gui_support/translations.h"
#include "main_window/cell_cursor.h"
#include "main_window/window_keys.h"
#include "song/markers.h"
#include "window_harness.h"

namespace kov::test {
namespace {

using SaveChoice = platform::Prompter::SaveChoice;
using gui::Language;

const char* const kExample = KOV_SOURCE_DIR "/data/examples/jazz_aaba.kov";

// The contrast ratio of two colours as the web's accessibility rules reckon it.
double contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a) + 0.05;
  const double lb = luminance(b) + 0.05;
  return la > lb ? la / lb : lb / la;
}

class FirstMinutes : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    ASSERT_EQ(gui::useLanguage(GetParam()), "");
    h = std::make_unique<WindowHarness>();
    h->window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h->window.get()));
  }
  void TearDown() override {
    h.reset();
    gui::useLanguage(Language::Japanese);
  }
  bool english() const { return GetParam() == Language::English; }

  QWidget* focus() const { return QApplication::focusWidget(); }
  // A key pressed where the focus is, as the keyboard sends it.
  void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(focus() ? focus() : h->window.get(), k, mods);
  }
  void typeKeys(const QString& text) {
    for (QChar c : text) QTest::keyClick(focus(), c.toLatin1());
  }
  // The keys reach the chart and the window's shortcuts: the focus is on
  // the chart, shown and no text field.
  void expectChartKeys(const char* step) const {
    EXPECT_EQ(focus(), h->window.get()) << step << ": focus on " << describeFocus();
    EXPECT_TRUE(h->window->chartHasKeys()) << step;
  }
  // Space and P still reach the transport: the focus is shown and no text field.
  void expectTransportKeys(const char* step) const {
    ASSERT_NE(focus(), nullptr) << step;
    EXPECT_TRUE(focus()->isVisible()) << step << ": " << describeFocus();
    EXPECT_FALSE(gui::WindowKeys::isTextField(focus())) << step << ": " << describeFocus();
  }
  std::string describeFocus() const {
    return focus() ? focus()->objectName().toStdString() : std::string("nothing");
  }
  std::string copyOfExample(const char* name) const {
    const std::string path = h->pathInFolder(name);
    EXPECT_TRUE(QFile::copy(QString::fromUtf8(kExample), QString::fromStdString(path)));
    return path;
  }
  const std::string& pausedWord() const {
    static const std::string ja = "[一時停止中]";
    static const std::string en = "[paused]";
    return english() ? en : ja;
  }
  std::string caption() const { return h->window->windowTitle().toStdString(); }

  std::unique_ptr<WindowHarness> h;
};

// Open, play and stop, pause and resume, move, type, Tab, save: the mouse is
// never touched, and the focus is checked after every step.
TEST_P(FirstMinutes, AKeyboardOnlySession) {
  expectChartKeys("start-up");
  key(Qt::Key_Down);  // the first key picks a cell of the chart, not a list row
  EXPECT_EQ(h->window->cursor().cell(), 0);
  key(Qt::Key_Down);
  EXPECT_EQ(h->window->cursor().cell(), 1);
  EXPECT_EQ(h->list(QStringLiteral("L_pos"))->selectedRow(), 0);

  const std::string song = copyOfExample("jazz_aaba.kov");
  h->prompter.openPaths.push_back(song);
  key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(h->prompter.messages.empty()) << h->prompter.messages[0];
  EXPECT_EQ(caption(), "KOV1.04 - jazz_aaba.kov");
  // The example's title, in the box as the language shows it.
  const QString shownTitle = h->find<QLineEdit>(QStringLiteral("Tx_title"))->text();
  EXPECT_EQ(shownTitle.toStdString(), english() ? "Jazz standard style" : "ジャズ スタンダード風");
  EXPECT_EQ(h->window->song().settings.title, "ジャズ スタンダード風");
  expectChartKeys("after reading");
  song::setMarkers(h->window->song().settings, song::Markers{8, 0, 0, 1, 8, 1});

  // Every time, not only the first.
  for (int round = 0; round < 2; ++round) {
    key(Qt::Key_Space);
    ASSERT_TRUE(h->transport().playing()) << "round " << round;
    expectTransportKeys("playing");
    EXPECT_EQ(caption().find(pausedWord()), std::string::npos) << caption();
    EXPECT_FALSE(h->find<QPushButton>(QStringLiteral("Cmd_pause"))->isChecked());
    for (int t = 0; t < 30; ++t) h->playTick();
    key(Qt::Key_P);
    EXPECT_TRUE(h->transport().paused()) << "round " << round;
    EXPECT_NE(caption().find(pausedWord()), std::string::npos) << caption();
    EXPECT_TRUE(h->find<QPushButton>(QStringLiteral("Cmd_pause"))->isChecked());
    expectTransportKeys("paused");
    key(Qt::Key_P);
    EXPECT_FALSE(h->transport().paused()) << "round " << round;
    EXPECT_EQ(caption().find(pausedWord()), std::string::npos) << caption();
    expectTransportKeys("resumed");
    key(Qt::Key_Space);  // the stop comes at the next beat
    EXPECT_EQ(caption().find(pausedWord()), std::string::npos) << caption();
    h->playToEnd(40);
    ASSERT_FALSE(h->transport().playing()) << "round " << round;
    // The markers set above count as a change.
    EXPECT_EQ(caption(), "KOV1.04 - jazz_aaba.kov *");
    EXPECT_FALSE(h->find<QPushButton>(QStringLiteral("Cmd_pause"))->isChecked());
    expectChartKeys("stopped");
    EXPECT_EQ(h->find<QLineEdit>(QStringLiteral("Tx_title"))->text(), shownTitle);
    EXPECT_EQ(h->window->song().settings.title, "ジャズ スタンダード風");
  }

  // The arrows move the selection; a chord typed and Tab writes it and
  // goes on to the first beat of the next bar.
  h->window->ShowPage(0);
  h->window->cursor().select(0);
  key(Qt::Key_Right);
  key(Qt::Key_Down);
  EXPECT_EQ(h->window->cursor().cell(), 5);
  typeKeys(QStringLiteral("Dm7"));
  EXPECT_EQ(describeFocus(), "Tx_cell");
  key(Qt::Key_Tab);
  EXPECT_EQ(h->cellText(5), "Dm7");
  EXPECT_EQ(h->window->cursor().cell(), 8);
  expectChartKeys("after Tab");
  EXPECT_EQ(caption(), "KOV1.04 - jazz_aaba.kov *");

  h->prompter.savePaths.push_back(song);
  key(Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(h->prompter.saveDialogs.size(), 1u);
  EXPECT_EQ(caption(), "KOV1.04 - jazz_aaba.kov");
  EXPECT_FALSE(h->window->hasUnsavedChanges());
  expectChartKeys("after saving");
  EXPECT_TRUE(h->prompter.saveQuestions.empty());
}

// Whatever had the focus when Space started the performance, Space stops it
// and P pauses it, and the focus comes back to a control that can take it.
TEST_P(FirstMinutes, SpaceAndPWorkWhereverTheFocusWas) {
  struct Case {
    const char* control;  // had the focus before Space
    const char* after;    // has it after the performance; "" for the chart
  };
  const Case cases[] = {
      {"", ""},
      {"L_pos", "L_pos"},
      {"L_rhythm", "L_rhythm"},
      {"L_gakki", "L_gakki"},
      {"Cmd_start", "Cmd_start"},
      {"Cmd_make", "Cmd_make"},
  };
  h->put(0, {1, 0, 0, 0, 0, 0, 0, 0});
  song::setMarkers(h->window->song().settings, song::Markers{4, 0, 0, 1, 4, 1});
  for (const Case& c : cases) {
    const QString name = QString::fromUtf8(c.control);
    QWidget* before = name.isEmpty() ? h->window.get() : h->find<QWidget>(name);
    before->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(focus(), before) << c.control;
    key(Qt::Key_Space);
    ASSERT_TRUE(h->transport().playing()) << c.control;
    expectTransportKeys(c.control);
    key(Qt::Key_P);
    EXPECT_TRUE(h->transport().paused()) << c.control;
    key(Qt::Key_P);
    EXPECT_FALSE(h->transport().paused()) << c.control;
    key(Qt::Key_Space);
    h->playToEnd(40);
    EXPECT_FALSE(h->transport().playing()) << c.control;
    const QString after = QString::fromUtf8(c.after);
    EXPECT_EQ(focus(), after.isEmpty() ? h->window.get() : h->find<QWidget>(after))
        << c.control << " gave way to " << describeFocus();
  }
}

TEST_P(FirstMinutes, TheChartTakesTheKeysWhenAskedAndFramesOnlyThen) {
  auto* frame = h->find<QWidget>(QStringLiteral("Sel_cell"));
  auto* title = h->find<QLineEdit>(QStringLiteral("Tx_title"));
  h->clickCell(2);
  EXPECT_TRUE(frame->isVisible());

  struct Case {
    const char* step;
    std::function<void()> leave;  // takes the keys away from the chart
    std::function<void()> back;   // asks for them back
  };
  const Case cases[] = {
      {"Escape from a list", [&] { h->choose(QStringLiteral("L_7d"), 1); },
       [&] { key(Qt::Key_Escape); }},
      {"a click on a bar number", [&] { h->choose(QStringLiteral("L_pos"), 2); },
       [&] { h->release(QStringLiteral("Lbl_sho_3")); }},
      {"a click on the big chord", [&] { h->choose(QStringLiteral("L_9d"), 1); },
       [&] { h->release(QStringLiteral("L_cdname_0")); }},
      {"Escape in the title box", [&] { QTest::mouseClick(title, Qt::LeftButton); },
       [&] { key(Qt::Key_Escape); }},
      {"Enter in the title box", [&] { QTest::mouseClick(title, Qt::LeftButton); },
       [&] { key(Qt::Key_Return); }},
  };
  for (const Case& c : cases) {
    c.leave();
    EXPECT_FALSE(h->window->chartHasKeys()) << c.step;
    EXPECT_FALSE(frame->isVisible()) << c.step;
    c.back();
    expectChartKeys(c.step);
    EXPECT_TRUE(frame->isVisible()) << c.step;
    const int at = h->window->cursor().cell();
    key(Qt::Key_Down);
    EXPECT_EQ(h->window->cursor().cell(), at + 1) << c.step;
  }
  EXPECT_EQ(h->window->song().settings.title, "");
}

TEST_P(FirstMinutes, CtrlClickSelectsACellWithoutWritingIt) {
  h->clickCell(0);  // a plain click writes the entry chord
  EXPECT_EQ(h->cellText(0), "C");
  QTest::mouseClick(h->cell(9), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(h->cellText(9), "");
  EXPECT_EQ(h->window->cursor().cell(), 9);
  expectChartKeys("after Ctrl+click");
  QTest::mouseClick(h->cell(0), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(h->cellText(0), "C");  // a second Ctrl+click does not empty it
  EXPECT_EQ(h->window->cursor().cell(), 0);
}

TEST_P(FirstMinutes, TabAndShiftTabInTheCellEditorWriteAndMoveByBar) {
  struct Case {
    int cell;
    const char* typed;
    Qt::KeyboardModifiers mods;
    int selected;  // after the write
  };
  const Case cases[] = {
      {5, "F7", {}, 8},
      {6, "Am", Qt::ShiftModifier, 4},
      {4, "G", Qt::ShiftModifier, 0},
      {284, "E7", {}, 284},  // the last bar stays
  };
  for (const Case& c : cases) {
    h->window->ShowPage(c.cell / 96);
    h->window->cursor().select(c.cell);
    h->window->focusChart();
    typeKeys(QString::fromUtf8(c.typed));
    key(Qt::Key_Tab, c.mods);
    EXPECT_EQ(h->cellText(c.cell % 96), c.typed) << c.cell;
    EXPECT_EQ(h->window->cursor().cell(), c.selected) << c.cell;
    expectChartKeys(c.typed);
  }
  // An unreadable name stays in the editor with its reason, not lost.
  h->window->cursor().select(12);
  typeKeys(QStringLiteral("Q7"));
  key(Qt::Key_Tab);
  auto* editor = h->find<QLineEdit>(QStringLiteral("Tx_cell"));
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->text(), "Q7");
  EXPECT_TRUE(h->find<QWidget>(QStringLiteral("Lbl_cellproblem"))->isVisible());
  EXPECT_EQ(h->window->cursor().cell(), 12);
}

// The chart is read while it plays: the lock stops clicks, not the text.
TEST_P(FirstMinutes, TheChartStaysReadableWhileItPlays) {
  h->put(0, {1, 0, 0, 0, 0, 0, 0, 0});
  h->put(1, {5, 1, 0, 1, 0, 0, 0, 0});
  h->put(40, {8, 0, 0, 1, 0, 0, 0, 0});
  song::setMarkers(h->window->song().settings, song::Markers{12, 0, 0, 1, 12, 1});
  key(Qt::Key_Space);
  ASSERT_TRUE(h->transport().playing());
  // Past the count bar, into the first bar.
  const QColor white(Qt::white);
  for (int t = 0; t < 400 && h->cell(0)->palette().color(QPalette::Window) == white; ++t) {
    h->playTick();
  }
  ASSERT_NE(h->cell(0)->palette().color(QPalette::Window), white);
  ASSERT_FALSE(h->cell(40)->isEnabled());
  for (int i : {0, 1, 40}) {
    const QPalette& p = h->cell(i)->palette();
    const double ratio =
        contrast(p.color(QPalette::Disabled, QPalette::WindowText), p.color(QPalette::Window));
    EXPECT_GE(ratio, 7.0) << "cell " << i;
  }
  // The lit cell is still told apart from the others by its background.
  EXPECT_NE(h->cell(0)->palette().color(QPalette::Window),
            h->cell(40)->palette().color(QPalette::Window));
  const QImage picture = h->window->grab().toImage();
  keepPicture(picture, english() ? "playing_en.png" : "playing_ja.png");
  key(Qt::Key_P);
  keepPicture(h->window->grab().toImage(), english() ? "paused_en.png" : "paused_ja.png");
}

TEST_P(FirstMinutes, UnsavedWorkIsMarkedAndAskedFor) {
  EXPECT_EQ(caption(), "KOV1.04");
  h->clickCell(0);
  EXPECT_EQ(caption(), "KOV1.04 *");

  // Quit: cancel keeps everything, discard ends without the usual question.
  h->prompter.saveAnswers.push_back(SaveChoice::Cancel);
  h->press(QStringLiteral("Cmd_end"));
  EXPECT_TRUE(h->log.empty());
  ASSERT_EQ(h->prompter.saveQuestions.size(), 1u);
  EXPECT_EQ(h->prompter.saveQuestions[0], english()
                                              ? "This song has not been saved yet. Save it?"
                                              : "この曲はまだ保存していません。保存しますか？");
  // The close box, and reading another song, ask too.
  h->prompter.saveAnswers.push_back(SaveChoice::Cancel);
  h->window->close();
  EXPECT_TRUE(h->log.empty());
  EXPECT_TRUE(h->window->isVisible());
  h->prompter.saveAnswers.push_back(SaveChoice::Cancel);
  h->press(QStringLiteral("Cmd_read"));
  EXPECT_TRUE(h->prompter.openDialogs.empty());
  EXPECT_EQ(h->cellText(0), "C");

  // Save from the question: the dialog comes, then the read goes on.
  const std::string kept = h->pathInFolder("kept.kov");
  h->prompter.saveAnswers.push_back(SaveChoice::Save);
  h->prompter.savePaths.push_back(kept);
  h->prompter.openPaths.push_back(copyOfExample("other.kov"));
  h->press(QStringLiteral("Cmd_read"));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(kept)));
  EXPECT_EQ(caption(), "KOV1.04 - other.kov");

  // A save dialog cancelled from the question keeps the song.
  h->clickCell(3);
  h->prompter.saveAnswers.push_back(SaveChoice::Save);
  h->prompter.savePaths.push_back("");
  h->press(QStringLiteral("Cmd_end"));
  EXPECT_TRUE(h->log.empty());
  EXPECT_EQ(h->prompter.saveQuestions.back(),
            english() ? "Save the changes to other.kov?" : "other.kov の変更を保存しますか？");

  // Undone back to the file as read: nothing to ask, the usual question.
  QTest::keySequence(h->window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(caption(), "KOV1.04 - other.kov");
  const size_t asked = h->prompter.saveQuestions.size();
  h->prompter.answers.push_back(false);
  h->press(QStringLiteral("Cmd_end"));
  EXPECT_EQ(h->prompter.saveQuestions.size(), asked);
  EXPECT_EQ(h->prompter.questions.back(), english() ? "Quit KOV?" : "            終了しますか？");

  h->clickCell(3);
  h->prompter.saveAnswers.push_back(SaveChoice::Discard);
  h->press(QStringLiteral("Cmd_end"));
  EXPECT_EQ(h->log, (std::vector<std::string>{"closePort", "endProcess"}));
}

TEST_P(FirstMinutes, ATitleTheFileCannotHoldIsNotSavedAsQuestionMarksUnasked) {
  h->clickCell(0);
  h->type(QStringLiteral("Tx_title"), QStringLiteral("Café – Ø"));
  const std::string path = h->pathInFolder("cafe.kov");
  h->prompter.savePaths.push_back(path);
  h->prompter.answers.push_back(false);  // back to the title
  h->press(QStringLiteral("Cmd_save"));
  ASSERT_EQ(h->prompter.questions.size(), 1u);
  EXPECT_NE(h->prompter.questions[0].find("é–Ø"), std::string::npos) << h->prompter.questions[0];
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
  EXPECT_TRUE(h->window->hasUnsavedChanges());

  h->prompter.savePaths.push_back(path);
  h->prompter.answers.push_back(true);
  h->press(QStringLiteral("Cmd_save"));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
  EXPECT_FALSE(h->window->hasUnsavedChanges());

  // A title the file holds asks nothing.
  h->find<QLineEdit>(QStringLiteral("Tx_title"))->clear();
  h->type(QStringLiteral("Tx_title"), QStringLiteral("枯葉 ～ Autumn"));
  h->prompter.savePaths.push_back(path);
  h->press(QStringLiteral("Cmd_save"));
  EXPECT_EQ(h->prompter.questions.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, FirstMinutes,
                         ::testing::Values(Language::Japanese, Language::English),
                         [](const auto& info) {
                           return info.param == Language::English ? "English" : "Japanese";
                         });

// Started without sound: the start button's menu tries again and says why
// not, until the sound opens; a window with sound offers nothing.
TEST(SoundMissing, TheStartButtonsMenuOpensTheSoundAgain) {
  int tries = 0;
  WindowHarness h(KOV_TEST_DATA_DIR "/main_window/rhythmp", nullptr, [&tries]() -> std::string {
    return ++tries < 2 ? "no sound server answered (pulseaudio, alsa)" : "";
  });
  auto* start = h.find<QPushButton>(QStringLiteral("Cmd_start"));
  auto* menu = h.find<QMenu>(QStringLiteral("mnsound"));
  auto* reopen = h.find<QAction>(QStringLiteral("mnsound_reopen"));
  ASSERT_NE(reopen, nullptr);
  Q_EMIT start->customContextMenuRequested(QPoint(5, 5));
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  reopen->trigger();
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  EXPECT_NE(h.prompter.messages[0].find("音の出力をまだ開けません"), std::string::npos);
  EXPECT_NE(h.prompter.messages[0].find("pulseaudio, alsa"), std::string::npos);
  reopen->trigger();
  ASSERT_EQ(h.prompter.messages.size(), 2u);
  EXPECT_EQ(h.prompter.messages[1], "音の出力を開きました");
  EXPECT_EQ(tries, 2);
  // Open now: the menu has nothing more to offer.
  Q_EMIT start->customContextMenuRequested(QPoint(5, 5));
  EXPECT_FALSE(menu->isVisible());
  reopen->trigger();
  EXPECT_EQ(tries, 2);

  WindowHarness withSound;
  Q_EMIT withSound.find<QPushButton>(QStringLiteral("Cmd_start"))
      ->customContextMenuRequested(QPoint(5, 5));
  EXPECT_FALSE(withSound.find<QMenu>(QStringLiteral("mnsound"))->isVisible());
}

// A song read after a performance that turned the pages starts on page 1.
TEST(SongRead, StartsOnTheFirstPage) {
  WindowHarness h;
  const harmony::ChordCell c{1, 0, 0, 0, 0, 0, 0, 0};
  for (int bar = 0; bar < 30; ++bar) h.put(bar * 4, c);
  song::setMarkers(h.window->song().settings, song::Markers{28, 0, 0, 25, 28, 1});
  h.press(QStringLiteral("Cmd_start"));
  h.playToEnd();
  ASSERT_EQ(h.window->currentPage(), 1);
  h.prompter.saveAnswers.push_back(SaveChoice::Discard);
  h.prompter.openPaths.push_back(KOV_SOURCE_DIR "/data/examples/jazz_aaba.kov");
  h.press(QStringLiteral("Cmd_read"));
  EXPECT_EQ(h.window->currentPage(), 0);
  EXPECT_EQ(h.text(QStringLiteral("Lbl_sho_0")), "1");
  EXPECT_EQ(h.cellText(0), "EbM7(9)");
}

// The band's menu moves the whole song, absolute or relative, as one step.
TEST(Transpose, TheBandMenuMovesTheSongAsOneStep) {
  WindowHarness h;
  auto* menu = h.find<QMenu>(QStringLiteral("mntranspose"));
  ASSERT_NE(menu, nullptr);
  const auto choose = [&](int n) {
    QAction* action = h.find<QAction>(QStringLiteral("mntranspose_%1").arg(n));
    ASSERT_NE(action, nullptr) << n;
    action->trigger();
  };
  // Absolute: Dm7 G7/B C becomes Ebm7 Ab7/C Db, the big label keeps the entry chord.
  h.put(0, {3, 1, 0, 1, 0, 0, 0, 0});
  h.put(1, {8, 0, 0, 1, 0, 0, 0, 12});
  h.put(4, {1, 0, 0, 0, 0, 0, 0, 0});
  h.window->history().adopt();
  const song::Song before = h.window->song();
  choose(1);
  EXPECT_EQ(h.cellText(0), "Ebm7");
  EXPECT_EQ(h.cellText(1), "Ab7/C");
  EXPECT_EQ(h.cellText(4), "Db");
  EXPECT_EQ(h.bigLabel(), "C");
  choose(-3);
  EXPECT_EQ(h.cellText(0), "Cm7");
  EXPECT_EQ(h.cellText(1), "F7/A");
  QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(h.cellText(0), "Ebm7");
  QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(h.window->song(), before);

  // Relative: the degrees stay, the key moves and its list follows.
  h.prompter.saveAnswers.push_back(SaveChoice::Discard);
  h.prompter.openPaths.push_back(KOV_TEST_DATA_DIR "/main_window/relative_in_d.kov");
  h.press(QStringLiteral("Cmd_read"));
  ASSERT_TRUE(h.window->song().settings.relative);
  const song::ChordChart chart = h.window->song().chart;
  const int key = h.window->song().settings.key;
  const int steps = h.window->history().steps();
  choose(2);
  EXPECT_EQ(h.window->song().settings.key, (key + 2) % 12);
  EXPECT_EQ(h.list(QStringLiteral("L_key"))->selectedRow(), (key + 2) % 12);
  EXPECT_EQ(h.window->song().chart, chart);
  EXPECT_EQ(h.window->history().steps(), steps + 1);
}

TEST(FileText, CharactersTheFilesCannotHold) {
  const struct {
    const char* text;
    const char* lost;
  } cases[] = {
      {"Autumn Leaves", ""}, {"枯葉", ""},    {"ｶﾚﾊ ～①", ""}, {"Café", "é"},
      {"A–B–C", "–"},        {"Ø é Ø", "Øé"}, {"🎷 jazz", "🎷"}, {"why?", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gui::charactersLostInFiles(QString::fromUtf8(c.text)).toStdString(), c.lost)
        << c.text;
  }
}

}  // namespace
}  // namespace kov::test
