// Both windows in each language: every caption, list row and message in the
// language chosen, the captions inside their fixed controls, and Qt's own
// dialog texts following the same choice.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui_support/qt_prompter.h"
#include "gui_support/translations.h"
#include "japanese_text.h"
#include "list_box_double.h"
#include "main_window/f_main.h"
#include "main_window/practice.h"
#include "main_window/view_menu.h"
#include "pattern_editor/f_make_rhythm.h"
#include "patterns/pattern_bank.h"
#include "patterns/pattern_file.h"
#include "platform/cp932.h"
#include "platform/error_codes.h"
#include "platform/text_file.h"
#include "recording_port.h"
#include "virtual_clock.h"

namespace kov::test {
namespace {

using gui::Language;

}  // namespace
}  // namespace kov::test

namespace kov::gui {
void PrintTo(Language language, std::ostream* out) {
  *out << (language == Language::English ? "English" : "Japanese");
}
}  // namespace kov::gui

namespace kov::test {
namespace {

using gui::Language;

// Every question is answered `answer` (No unless a test says); what was
// shown is kept in order.
class RecordingPrompter final : public platform::Prompter {
 public:
  void message(const std::string& text) override { shown.push_back(text); }
  bool askYesNo(const std::string& text) override {
    shown.push_back(text);
    return answer;
  }
  std::string askOpenPath(const std::string& title, const std::string& filter) override {
    shown.push_back(title);
    shown.push_back(filter);
    return next();
  }
  std::string askSavePath(const std::string& title, const std::string& filter,
                          const std::string&) override {
    shown.push_back(title);
    shown.push_back(filter);
    return next();
  }
  std::vector<std::string> take() { return std::exchange(shown, {}); }

  bool answer = false;
  std::deque<std::string> paths;
  std::vector<std::string> shown;

 private:
  std::string next() {
    if (paths.empty()) return {};
    std::string path = paths.front();
    paths.pop_front();
    return path;
  }
};

struct Caption {
  QWidget* control;
  QString text;
};

// The texts a user can read on a window: labels, buttons, list rows, menus
// and the window title.
std::vector<Caption> captionsOf(QWidget* window) {
  std::vector<Caption> captions{{window, window->windowTitle()}};
  for (QLabel* label : window->findChildren<QLabel*>()) captions.push_back({label, label->text()});
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
    captions.push_back({button, button->text()});
  for (QListWidget* list : window->findChildren<QListWidget*>()) {
    for (int row = 0; row < list->count(); ++row)
      captions.push_back({list, list->item(row)->text()});
  }
  for (QMenu* menu : window->findChildren<QMenu*>()) {
    captions.push_back({menu, menu->title()});
    for (QAction* action : menu->actions()) captions.push_back({menu, action->text()});
  }
  return captions;
}

// Room for a caption inside its control, in pixels, or -1 where the control
// has no fixed room (menus, the window title).
int roomFor(QWidget* control) {
  QStyle* style = control->style();
  if (auto* box = qobject_cast<QCheckBox*>(control)) {
    return box->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) -
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
  }
  if (auto* button = qobject_cast<QPushButton*>(control)) {
    return button->width() - 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) -
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  }
  if (auto* label = qobject_cast<QLabel*>(control)) {
    return label->contentsRect().width() - 2 * label->margin();
  }
  if (auto* list = qobject_cast<QListWidget*>(control)) return list->viewport()->width();
  return -1;
}

// Signs such as "▲" and "∥" are no words: the same in both languages, and
// drawn at the sizes the window was laid out with.
bool hasWords(const QString& text) {
  for (QChar c : text) {
    if (c.isLetterOrNumber()) return true;
  }
  return false;
}

std::string describe(const Caption& c) {
  return c.control->objectName().toStdString() + " \"" + c.text.toStdString() + "\"";
}

void expectCaptionsInLanguage(QWidget* window, Language language) {
  bool anyJapanese = false;
  for (const Caption& c : captionsOf(window)) {
    if (language == Language::English) {
      EXPECT_FALSE(hasJapanese(c.text)) << describe(c);
    }
    anyJapanese = anyJapanese || hasJapanese(c.text);
    const int room = roomFor(c.control);
    if (room < 0 || !hasWords(c.text)) continue;
    const int needed = QFontMetrics(c.control->font()).horizontalAdvance(c.text);
    EXPECT_LE(needed, room) << describe(c) << " is " << needed << " px wide in " << room << " px";
  }
  if (language == Language::Japanese) {
    EXPECT_TRUE(anyJapanese);
  }
}

void keepPicture(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("KOV_PICTURE_DIR");
  if (!folder.isEmpty()) {
    EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name)));
  }
}

QString languageName(Language language) {
  return language == Language::English ? QStringLiteral("en") : QStringLiteral("ja");
}

class InterfaceLanguage : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(gui::useLanguage(GetParam()), "");
  }
  void TearDown() override {
    editor.reset();
    window.reset();
    gui::useLanguage(Language::Japanese);
  }

  bool english() const { return GetParam() == Language::English; }
  const char* pick(const char* japanese, const char* english) const {
    return this->english() ? english : japanese;
  }
  std::string inFolder(const char* name) const {
    return QDir(folder.path()).filePath(QString::fromUtf8(name)).toStdString();
  }

  // The main window, started up over a folder without a pattern bank.
  void openWindow() {
    gui::MainWindowServices services;
    services.prompter = &prompter;
    services.bank = &bank;
    services.patternFilePath = inFolder("rhythmp");
    services.port = &port;
    services.clock = &clock;
    services.closePort = [] {};
    services.endProcess = [] {};
    window = std::make_unique<gui::FMain>(std::move(services));
    window->startUp();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void press(QWidget* in, const char* name) {
    auto* button = in->findChild<QAbstractButton*>(QString::fromUtf8(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  void release(QWidget* in, const char* name) {
    auto* control = in->findChild<QWidget*>(QString::fromUtf8(name));
    ASSERT_NE(control, nullptr) << name;
    QTest::mouseClick(control, Qt::LeftButton);
  }

  // The editor over a bank with its fixed slot 0 and one pattern of the user's.
  void openEditor() {
    bank.slots[0].name = patterns::kNoBackingName;
    bank.slots[2].name = "8 beat";
    editor = std::make_unique<gui::F_make_rhythm>(bank, port, list, prompter, clock);
    editor->setBankPath(inFolder("rhythmp"));
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
  }

  QTemporaryDir folder;
  RecordingPrompter prompter;
  patterns::PatternBank bank;
  VirtualClock clock{5000};
  RecordingPort port{clock};
  ListBoxDouble list;
  std::unique_ptr<gui::FMain> window;
  std::unique_ptr<gui::F_make_rhythm> editor;
};

TEST_P(InterfaceLanguage, MainWindowCaptionsAreInTheLanguageAndFitTheirControls) {
  openWindow();
  expectCaptionsInLanguage(window.get(), GetParam());
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("LL_base"))->text().toStdString(),
            pick("OnｺｰﾄﾞB", "On-bass"));
  keepPicture(window.get(), QStringLiteral("main_window_%1.png").arg(languageName(GetParam())));
}

// The note on the band names the transposed view; each fits where it is drawn.
TEST_P(InterfaceLanguage, TheViewNoteFitsInEveryView) {
  openWindow();
  auto* note = window->findChild<QLabel*>(QStringLiteral("Lbl_view"));
  ASSERT_NE(note, nullptr);
  const struct {
    harmony::InstrumentView view;
    const char* japanese;
    const char* english;
  } views[] = {
      {harmony::InstrumentView::Bb, "B♭管の表記", "As a B♭ instrument reads"},
      {harmony::InstrumentView::Eb, "E♭管の表記", "As an E♭ instrument reads"},
      {harmony::InstrumentView::F, "F管の表記", "As an F instrument reads"},
  };
  for (const auto& v : views) {
    window->viewMenu().choose(v.view);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), pick(v.japanese, v.english));
    expectCaptionsInLanguage(window.get(), GetParam());
  }
  keepPicture(window.get(), QStringLiteral("view_note_%1.png").arg(languageName(GetParam())));
  window->viewMenu().choose(harmony::InstrumentView::Concert);
}

// The note on the band that says live play sounds lowered, at its widest.
TEST_P(InterfaceLanguage, TheLoweredLevelNoteFits) {
  openWindow();
  auto* note = window->findChild<QLabel*>(QStringLiteral("Lbl_practice"));
  ASSERT_NE(note, nullptr);
  window->practice().showLowered(12.3);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text().toStdString(),
            pick("演奏の音量を 12.3 dB 下げました", "Live level lowered by 12.3 dB"));
  expectCaptionsInLanguage(window.get(), GetParam());
  keepPicture(window.get(), QStringLiteral("level_note_%1.png").arg(languageName(GetParam())));
  window->practice().showLowered(0);
  EXPECT_FALSE(note->isVisible());
}

TEST_P(InterfaceLanguage, PatternEditorCaptionsAreInTheLanguageAndFitTheirControls) {
  openEditor();
  expectCaptionsInLanguage(editor.get(), GetParam());
  EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("Lbl_ptnm_0"))->text().toStdString(),
            pick("バッキングなし", "No backing"));
  // The user's pattern name is shown as it is, in either language.
  EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("Lbl_ptnm_2"))->text(), "8 beat");
  keepPicture(editor.get(), QStringLiteral("pattern_editor_%1.png").arg(languageName(GetParam())));
}

// The factory patterns are named in the language on show; a slot the user
// renamed shows its own name, and the bank keeps the factory's.
TEST_P(InterfaceLanguage, FactoryPatternNamesFollowTheLanguage) {
  ASSERT_TRUE(QFile::copy(QStringLiteral(KOV_SOURCE_DIR "/data/rhythmp"),
                          QString::fromStdString(inFolder("rhythmp"))));
  openWindow();
  auto* list = window->findChild<QListWidget*>(QStringLiteral("L_rhythm"));
  ASSERT_NE(list, nullptr);
  QStringList rows;
  for (int row = 0; row < list->count(); ++row) rows << list->item(row)->text();
  EXPECT_TRUE(rows.contains(QString::fromUtf8(pick("8ビート(食い)", "8 beat (pushed)"))))
      << rows.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(rows.contains(QString::fromUtf8(pick("ボサノバ", "Bossa nova"))));
  EXPECT_TRUE(rows.contains(QStringLiteral("6/8")));
  EXPECT_EQ(bank.slots[14].name, "ボサノバ");
  expectCaptionsInLanguage(window.get(), GetParam());

  bank.slots[7].name = "ロック";  // as the factory has it
  bank.slots[9].name = "シャッフル 2";
  bank.slots[20].name = "ロック";  // the user's, in another slot
  openEditor();
  EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("Lbl_ptnm_7"))->text().toStdString(),
            pick("ロック", "Rock"));
  EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("Lbl_ptnm_9"))->text().toStdString(),
            "シャッフル 2");
  EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("Lbl_ptnm_20"))->text().toStdString(),
            "ロック");
}

// The example songs' titles show in the language on show; the song keeps the
// title its file holds until the user types one, and the box's own words
// are no change to save.
TEST_P(InterfaceLanguage, ExampleSongTitlesFollowTheLanguage) {
  const struct {
    const char* file;
    const char* japanese;
    const char* english;
  } examples[] = {
      {"blues_in_f.kov", "ブルース F", "Blues in F"},
      {"jazz_aaba.kov", "ジャズ スタンダード風", "Jazz standard style"},
      {"pop_on_chords.kov", "オンコード ポップ", "On-chord pop"},
      {"two_five_one.kov", "ツーファイブ練習", "Two-five practice"},
      {"waltz_in_c.kov", "ワルツ", "Waltz"},
  };
  // The factory bank, so that every song's pattern is there to keep.
  ASSERT_TRUE(QFile::copy(QStringLiteral(KOV_SOURCE_DIR "/data/rhythmp"),
                          QString::fromStdString(inFolder("rhythmp"))));
  QLineEdit* title = nullptr;
  // Each song is read into a window of its own, so that nothing of another
  // song is left in it.
  const auto openWith = [&](const std::string& song) {
    openWindow();
    title = window->findChild<QLineEdit*>(QStringLiteral("Tx_title"));
    ASSERT_NE(title, nullptr);
    prompter.paths.push_back(song);
    press(window.get(), "Cmd_read");
  };
  const auto saveAs = [&](const std::string& path) {
    prompter.paths.push_back(path);
    press(window.get(), "Cmd_save");
    std::string bytes;
    EXPECT_EQ(platform::readWholeFile(path, bytes), platform::kOk) << path;
    return bytes;
  };
  const auto titleLine = [](const std::string& bytes) {
    return platform::cp932ToUtf8(bytes.substr(0, bytes.find(',')));
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.file);
    const std::string source = std::string(KOV_SOURCE_DIR "/data/examples/") + e.file;
    std::string original;
    ASSERT_EQ(platform::readWholeFile(source, original), platform::kOk);
    openWith(source);
    EXPECT_EQ(title->text().toStdString(), pick(e.japanese, e.english));
    EXPECT_FALSE(window->windowTitle().endsWith(QStringLiteral(" *")))
        << window->windowTitle().toStdString();
    EXPECT_EQ(saveAs(inFolder("unedited.kov")), original);

    // Typed, the box's text is the title, even where it is the shown name.
    const std::string typed[] = {"My song", e.english};
    for (const std::string& words : typed) {
      title->selectAll();
      QTest::keyClicks(title, QString::fromStdString(words));
      EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" *")));
      EXPECT_EQ(titleLine(saveAs(inFolder("typed.kov"))), words);
    }
    prompter.take();
  }

  // Undone back to the file's title, by the box's own keys or the window's,
  // the box shows the shown name again and the song is as read.
  openWith(KOV_SOURCE_DIR "/data/examples/waltz_in_c.kov");
  const std::function<void()> undoBy[] = {
      [&] {
        while (title->isUndoAvailable()) QTest::keySequence(title, QKeySequence::Undo);
      },
      [&] {
        window->setFocus();
        QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
      },
  };
  for (const auto& undo : undoBy) {
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Mine"));
    ASSERT_EQ(window->song().settings.title, "Mine");
    undo();
    EXPECT_EQ(title->text().toStdString(), pick("ワルツ", "Waltz"));
    EXPECT_EQ(window->song().settings.title, "ワルツ");
    EXPECT_FALSE(window->windowTitle().endsWith(QStringLiteral(" *")))
        << window->windowTitle().toStdString();
  }
  EXPECT_EQ(titleLine(saveAs(inFolder("undone.kov"))), "ワルツ");
}

// The captions beside the tempo and count boxes keep their words off the boxes.
TEST_P(InterfaceLanguage, PatternEditorCaptionsStayOffTheValueBoxes) {
  openEditor();
  for (const char* name : {"Label4", "Label5"}) {
    auto* caption = editor->findChild<QLabel*>(QString::fromUtf8(name));
    ASSERT_NE(caption, nullptr) << name;
    const QRect words = caption->style()
                            ->itemTextRect(caption->fontMetrics(), caption->contentsRect(),
                                           caption->alignment(), true, caption->text())
                            .translated(caption->pos());
    for (const char* box : {"L_tempo", "L_stick"}) {
      const QRect place = editor->findChild<QWidget*>(QString::fromUtf8(box))->geometry();
      EXPECT_FALSE(words.intersects(place))
          << name << " \"" << caption->text().toStdString() << "\" at " << words.left() << ".."
          << words.right() << " reaches " << box << " at " << place.left() << ".." << place.right();
    }
  }
}

TEST_P(InterfaceLanguage, MainWindowMessagesAreInTheLanguage) {
  openWindow();
  // Start-up without a bank file says so.
  EXPECT_EQ(prompter.take(),
            std::vector<std::string>{pick("バッキングパターンファイル(rhythmp)が見つかりません(53)",
                                          "The pattern file (rhythmp) was not found (53).")});
  EXPECT_EQ(
      window->findChild<QListWidget*>(QStringLiteral("L_rhythm"))->item(0)->text().toStdString(),
      pick("バッキングなし", "No backing"));

  struct Case {
    std::function<void()> act;
    std::vector<std::string> shown;
  };
  const std::string missingSong = inFolder("missing.kov");
  const Case cases[] = {
      {[&] { press(window.get(), "Cmd_end"); }, {pick("            終了しますか？", "Quit KOV?")}},
      {[&] { press(window.get(), "Cmd_clr"); },
       {pick("現在のコード情報をクリアします", "Clear the current chords?")}},
      {[&] {
         prompter.paths.push_back(missingSong);
         press(window.get(), "Cmd_read");
       },
       {pick("ファイルを開く", "Open song"),
        pick("KOVファイル(*.kov);;コード譜(*.html *.htm *.musicxml *.xml *.mxl *.cho *.chopro "
             "*.chordpro *.crd *.pro *.txt *.mma)",
             "KOV songs (*.kov);;Chord charts (*.html *.htm *.musicxml *.xml *.mxl *.cho "
             "*.chopro *.chordpro *.crd *.pro *.txt *.mma)"),
        pick("エラーが発生しました(53)ファイルが見つかりません。",
             "An error occurred (53): File not found.")}},
      {[&] {
         prompter.paths.push_back(inFolder("song.txt"));
         press(window.get(), "Cmd_save");
       },
       {pick("ファイルを保存する", "Save song"), pick("KOVファイル(*.kov)", "KOV songs (*.kov)"),
        pick("正しいファイル名を指定して下さい", "Please give a valid file name.")}},
      {[&] { press(window.get(), "Cmd_start"); },
       {pick("コード情報がありません中止します", "There are no chords to play; stopped.")}},
      // END at bar 4, then play from the row of bar 5.
      {[&] {
         release(window.get(), "Lbl_last");
         release(window.get(), "Lbl_sho_1");
         window->findChild<QAction*>(QStringLiteral("mnfromp"))->trigger();
       },
       {pick("END位置より前に設定してください", "Choose a row before the END bar.")}},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(prompter.take(), c.shown);
  }
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("Lbl_stick"))->text().toStdString(),
            pick("曲前", "Lead-in"));
}

TEST_P(InterfaceLanguage, PatternEditorMessagesAreInTheLanguage) {
  openEditor();
  struct Case {
    int slot;
    const char* button;
    std::string shown;
  };
  const Case cases[] = {
      {0, "Cmd_reg",
       pick("[No1]バッキングなしは登録変更禁止です", "[No1] No backing cannot be changed.")},
      {0, "Cmd_delete",
       pick("[No1]バッキングなしは消去禁止です", "[No1] No backing cannot be deleted.")},
      {3, "Cmd_reg", pick("パターン名を入力してください", "Please enter a pattern name.")},
      {2, "Cmd_read", pick("[No3]8 beatを読込みます", "Load [No3] 8 beat?")},
      {2, "Cmd_delete", pick("[No3]8 beatを消去します", "Delete [No3] 8 beat?")},
      {2, "Cmd_reset",
       pick("現在編集中のバッキング情報は破棄されます",
            "The pattern being edited will be discarded.")},
  };
  for (const Case& c : cases) {
    release(editor.get(), QStringLiteral("Lbl_ptno_%1").arg(c.slot).toUtf8().constData());
    press(editor.get(), c.button);
    EXPECT_EQ(prompter.take(), std::vector<std::string>{c.shown}) << c.slot << " " << c.button;
  }
  // With a name typed, registering asks before it writes.
  QTest::keyClicks(editor->findChild<QWidget*>(QStringLiteral("Tx_ptnm")), QStringLiteral("x"));
  release(editor.get(), "Lbl_ptno_2");
  press(editor.get(), "Cmd_reg");
  release(editor.get(), "Lbl_ptno_3");
  press(editor.get(), "Cmd_reg");
  EXPECT_EQ(prompter.take(), (std::vector<std::string>{
                                 pick("[No3]8 beatに上書きします", "Overwrite [No3] 8 beat?"),
                                 pick("[No4]に新規登録します", "Store a new pattern in [No4]?")}));
}

// The language is the interface's only: the bank file written from the
// English editor names slot 0 as the Japanese one does, in CP932.
TEST_P(InterfaceLanguage, TheBankFileIsTheSameInEitherLanguage) {
  openEditor();
  QTest::keyClicks(editor->findChild<QWidget*>(QStringLiteral("Tx_ptnm")), QStringLiteral("x"));
  release(editor.get(), "Lbl_ptno_3");
  prompter.answer = true;
  press(editor.get(), "Cmd_reg");
  std::string bytes;
  ASSERT_EQ(platform::readWholeFile(inFolder("rhythmp"), bytes), platform::kOk);
  EXPECT_EQ(platform::cp932ToUtf8(bytes.substr(0, bytes.find('\r'))), "バッキングなし");
  EXPECT_NE(bytes.find("\r\nx\r\n"), std::string::npos);
}

// Qt's own texts: the buttons of the program's message boxes and the open
// dialog follow the language too.
TEST_P(InterfaceLanguage, QtsOwnDialogTextsFollowTheLanguage) {
  gui::QtPrompter dialogs;
  QStringList buttons;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    box->button(QMessageBox::No)->click();
  });
  EXPECT_FALSE(dialogs.askYesNo("?"));
  buttons.sort();
  const QStringList expected =
      english() ? QStringList{"&No", "&Yes"} : QStringList{"いいえ(&N)", "はい(&Y)"};
  EXPECT_EQ(buttons, expected);

  QStringList labels;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTest::qWait(50);
    for (QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
    keepPicture(dialog, QStringLiteral("open_dialog_%1.png").arg(languageName(GetParam())));
    dialog->reject();
  });
  EXPECT_EQ(dialogs.askOpenPath("title", "KOV (*.kov)"), "");
  EXPECT_TRUE(labels.contains(english() ? QStringLiteral("File &name:")
                                        : QStringLiteral("ファイル名(&N):")))
      << labels.join(QStringLiteral(" | ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, InterfaceLanguage,
                         ::testing::Values(Language::Japanese, Language::English),
                         [](const auto& info) {
                           return info.param == Language::English ? std::string("English")
                                                                  : std::string("Japanese");
                         });

}  // namespace
}  // namespace kov::test
