// The file commands, clearing and quitting, with scripted dialogs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "child_process.h"
#include "platform/text_file.h"
#include "window_harness.h"

namespace kov::test {
namespace {

const std::string kRelativeSong = KOV_TEST_DATA_DIR "/main_window/relative_in_d.kov";
const std::string kShortSong = KOV_TEST_DATA_DIR "/main_window/short_chart.kov";
const std::string kFilter = "KOVファイル(*.kov)";

class SongCommandsTest : public ::testing::Test {
 protected:
  // Reads over the song on show; unsaved edits are given up when asked.
  void load(const std::string& path) {
    if (h.window->hasUnsavedChanges())
      h.prompter.saveAnswers.push_back(platform::Prompter::SaveChoice::Discard);
    h.prompter.openPaths.push_back(path);
    h.press("Cmd_read");
  }
  void save(const std::string& path) {
    h.prompter.savePaths.push_back(path);
    h.press("Cmd_save");
  }
  // A few cells and settings made through the controls.
  void makeASong() {
    h.choose("L_pos", 2);
    h.choose("L_3d", 1);
    h.clickCell(0);
    h.choose("L_3d", 0);
    h.choose("L_pos", 7);
    h.choose("L_7d", 1);
    h.clickCell(6);
    h.choose("L_gakki", 24);
    h.choose("L_speed", 10);
    h.choose("L_rhythm", 2);
    h.type("Tx_title", QStringLiteral("A, B"));
  }
  std::string bytesOf(const std::string& path) {
    std::string bytes;
    EXPECT_EQ(platform::readWholeFile(path, bytes), platform::kOk);
    return bytes;
  }

  WindowHarness h;
};

TEST_F(SongCommandsTest, LoadAppliesEveryValueAsTheUsersChoice) {
  load(kRelativeSong);
  ASSERT_TRUE(h.prompter.messages.empty()) << h.prompter.messages[0];
  ASSERT_EQ(h.prompter.openDialogs.size(), 1u);
  EXPECT_EQ(h.prompter.openDialogs[0].title, "ファイルを開く");
  // The chart formats follow the song files (the chart import tests look at them).
  EXPECT_EQ(h.prompter.openDialogs[0].filter.rfind(kFilter + ";;", 0), 0u);

  const song::SongSettings& s = h.window->song().settings;
  EXPECT_EQ(s.title, "ブルース in D");
  EXPECT_EQ(h.find<QLineEdit>("Tx_title")->text(), "ブルース in D");
  EXPECT_EQ(s.countMode, 1);
  EXPECT_EQ(h.text("Lbl_stick"), "全体");
  EXPECT_EQ(h.text("Lbl_fn"), kRelativeSong);
  EXPECT_EQ(h.window->song().filePath, kRelativeSong);

  // Instrument row 4 taken over by the player, pattern number 3 = slot 2.
  EXPECT_EQ(h.list("L_gakki")->selectedRow(), 4);
  EXPECT_EQ(h.transport().program(), 4);
  EXPECT_EQ(h.list("L_rhythm")->selectedRow(), 2);
  EXPECT_EQ(s.pattern, 2);
  EXPECT_EQ(h.list("L_speed")->selectedRow(), 10);

  // The relative flag switched the notation; the key list shows D.
  EXPECT_TRUE(h.find<QCheckBox>("Ch_pos")->isChecked());
  EXPECT_TRUE(h.list("L_key")->isEnabled());
  EXPECT_TRUE(h.label("Lbl_soutai")->isEnabled());
  EXPECT_EQ(h.list("L_key")->selectedRow(), 2);
  EXPECT_EQ(h.list("L_pos")->item(0)->text(), "Ⅰ");
  EXPECT_EQ(h.bigLabel(), "Ⅰ");

  EXPECT_EQ(h.cellText(0), "Ⅰ7");
  EXPECT_EQ(h.cellText(1), "Ⅱm7/Ⅴ");
  EXPECT_EQ(h.cellText(16), "Ⅳ7");
  EXPECT_EQ(h.cellText(17), "");

  const std::vector<std::pair<const char*, const char*>> markers = {
      {"Lbl_last", "24"}, {"Lbl_intro", "4"}, {"Lbl_endi", "4"},
      {"Lbl_from", "1"},  {"Lbl_to", "24"},   {"Lbl_cho", "2"}};
  for (auto [name, value] : markers) EXPECT_EQ(h.text(name), value) << name;

  // Intro bar 1 and ending bars 21..24 are shaded; only row labels show it.
  EXPECT_EQ(h.label("Lbl_sho_0")->palette().color(QPalette::Window), QColor(0xDD, 0xDD, 0xDD));
  EXPECT_EQ(h.label("Lbl_sho_1")->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(h.label("Lbl_sho_5")->palette().color(QPalette::Window), QColor(0xDD, 0xDD, 0xDD));

  h.release("Lbl_p1_1");
  EXPECT_EQ(h.cellText(4), "Ⅴ7");
}

TEST_F(SongCommandsTest, LoadKeepsTheStaleBytesOfEmptyCells) {
  h.choose("L_3d", 1);
  h.choose("L_base", 5);
  h.clickCell(17);
  const harmony::ChordCell before = h.window->song().chart.cells[17];
  load(kRelativeSong);
  harmony::ChordCell expected = before;
  expected.root = 0;
  EXPECT_EQ(h.window->song().chart.cells[17], expected);
}

TEST_F(SongCommandsTest, FailedLoadShowsTheErrorAndChangesNothing) {
  makeASong();
  const song::Song before = h.window->song();
  load(kShortSong);
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  EXPECT_EQ(h.prompter.messages[0].rfind("エラーが発生しました(62)", 0), 0u)
      << h.prompter.messages[0];
  EXPECT_EQ(h.window->song(), before);
  EXPECT_EQ(h.text("Lbl_fn"), "");
  EXPECT_EQ(h.cellText(0), "Dm");

  load(h.pathInFolder("missing.kov"));
  ASSERT_EQ(h.prompter.messages.size(), 2u);
  EXPECT_EQ(h.prompter.messages[1].rfind("エラーが発生しました(53)", 0), 0u);
}

TEST_F(SongCommandsTest, CancelledDialogsDoNothing) {
  makeASong();
  const song::Song before = h.window->song();
  load("");
  save("");
  EXPECT_TRUE(h.prompter.messages.empty());
  EXPECT_EQ(h.window->song(), before);
}

TEST_F(SongCommandsTest, SaveAddsTheExtensionAndLoadsBackTheSameSong) {
  makeASong();
  const std::string plain = h.pathInFolder("song");
  save(plain);
  ASSERT_TRUE(h.prompter.messages.empty()) << h.prompter.messages[0];
  const std::string written = plain + ".kov";
  EXPECT_TRUE(QFile::exists(QString::fromStdString(written)));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(plain)));
  EXPECT_EQ(h.window->song().filePath, written);
  EXPECT_EQ(h.text("Lbl_fn"), written);
  ASSERT_EQ(h.prompter.saveDialogs.size(), 1u);
  EXPECT_EQ(h.prompter.saveDialogs[0].title, "ファイルを保存する");
  EXPECT_EQ(h.prompter.saveDialogs[0].filter, kFilter);
  EXPECT_EQ(h.prompter.saveDialogs[0].initialPath, "");

  const std::string bytes = bytesOf(written);
  EXPECT_EQ(bytes.substr(0, 8), "A, B,0\r\n");
  EXPECT_EQ(bytes.substr(8, 15), " 24 , 3 , 10 \r\n");

  // The next save dialog starts at the file just written.
  save(h.pathInFolder("copy.KOV"));
  EXPECT_EQ(h.prompter.saveDialogs[1].initialPath, written);
  EXPECT_EQ(h.window->song().filePath, h.pathInFolder("copy.KOV"));

  const song::Song saved = h.window->song();
  h.prompter.answers.push_back(true);
  h.press("Cmd_clr");
  h.choose("L_gakki", 0);
  load(written);
  EXPECT_EQ(h.window->song().chart, saved.chart);
  EXPECT_EQ(h.window->song().settings, saved.settings);
  EXPECT_EQ(h.cellText(0), "Dm");
  EXPECT_EQ(h.cellText(6), "G7");
  EXPECT_EQ(h.list("L_gakki")->selectedRow(), 24);
}

TEST_F(SongCommandsTest, RefusedNamesWriteNothing) {
  makeASong();
  for (const std::string& name : {h.pathInFolder("song.txt"), h.pathInFolder("a.b") + "/song"}) {
    h.prompter.messages.clear();
    save(name);
    ASSERT_EQ(h.prompter.messages.size(), 1u) << name;
    EXPECT_EQ(h.prompter.messages[0], "正しいファイル名を指定して下さい");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(name)));
    EXPECT_EQ(h.window->song().filePath, "");
    EXPECT_EQ(h.text("Lbl_fn"), "");
  }
}

TEST_F(SongCommandsTest, SavingOverAFolderIsRefusedAsReadOnly) {
  const std::string target = h.pathInFolder("folder.kov");
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(target)));
  save(target);
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  EXPECT_EQ(h.prompter.messages[0], "読み取り専用です");
  EXPECT_EQ(h.window->song().filePath, "");
  EXPECT_EQ(h.text("Lbl_fn"), "");
}

TEST_F(SongCommandsTest, SavingOverAReadOnlyFileIsRefused) {
  const std::string target = h.pathInFolder("locked.kov");
  QFile file(QString::fromStdString(target));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("old");
  file.close();
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  // The save runs in a child that root's privileges do not follow.
  const test::ChildAnswer answer = test::runWithoutPrivileges([&]() -> std::string {
    save(target);
    EXPECT_EQ(h.prompter.messages, std::vector<std::string>{"読み取り専用です"});
    EXPECT_EQ(h.window->song().filePath, "");
    return HasFailure() ? test::kChildCheckFailed : "";
  });
  if (test::isSkip(answer)) GTEST_SKIP() << answer.text.substr(6);
  ASSERT_TRUE(answer.answered) << answer.text;
  EXPECT_EQ(answer.text, "");
  EXPECT_EQ(bytesOf(target), "old");
}

TEST_F(SongCommandsTest, ClearAsksAndKeepsTheSettings) {
  makeASong();
  h.release("Lbl_hanon");
  load(kRelativeSong);
  h.choose("L_pos", 4);
  h.clickCell(40);
  const song::Song before = h.window->song();

  h.prompter.answers.push_back(false);
  h.press("Cmd_clr");
  EXPECT_EQ(h.prompter.questions.back(), "現在のコード情報をクリアします");
  EXPECT_EQ(h.window->song(), before);
  EXPECT_EQ(h.cellText(0), "Ⅰ7");

  h.prompter.answers.push_back(true);
  h.press("Cmd_clr");
  const song::Song& after = h.window->song();
  for (int c = 0; c < song::kCells; ++c) {
    EXPECT_EQ(after.chart.cells[c].root, 0) << c;
    harmony::ChordCell rest = before.chart.cells[c];
    rest.root = 0;
    EXPECT_EQ(after.chart.cells[c], rest) << c;
  }
  song::SongSettings expected = before.settings;
  expected.endBar = 72;
  expected.introBars = 0;
  expected.endingBars = 0;
  expected.playFrom = 1;
  expected.playTo = 72;
  expected.choruses = 3;
  EXPECT_EQ(after.settings, expected);
  EXPECT_EQ(after.filePath, before.filePath);
  EXPECT_EQ(h.cellText(0), "");
  EXPECT_EQ(h.cellText(40), "");
  for (auto [name, value] : std::vector<std::pair<const char*, const char*>>{{"Lbl_last", "72"},
                                                                             {"Lbl_intro", "0"},
                                                                             {"Lbl_endi", "0"},
                                                                             {"Lbl_from", "1"},
                                                                             {"Lbl_to", "72"},
                                                                             {"Lbl_cho", "3"}}) {
    EXPECT_EQ(h.text(name), value) << name;
  }
  EXPECT_EQ(h.text("Lbl_stick"), "全体");
  EXPECT_EQ(h.window->shading(), gui::whiteShading());
  EXPECT_EQ(h.label("Lbl_sho_0")->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(h.text("Lbl_hanon"), "半音は♭で表示");
}

TEST_F(SongCommandsTest, QuitAsksAndOnYesClosesThePortAndEnds) {
  h.prompter.answers.push_back(false);
  h.press("Cmd_end");
  EXPECT_EQ(h.prompter.questions.back(), "            終了しますか？");
  EXPECT_TRUE(h.log.empty());
  EXPECT_FALSE(h.window->isShutDown());

  h.prompter.answers.push_back(true);
  h.press("Cmd_end");
  EXPECT_EQ(h.log, (std::vector<std::string>{"closePort", "endProcess"}));
}

TEST_F(SongCommandsTest, CloseBoxAsksOnlyForUnsavedWork) {
  // Saved: the close box asks nothing.
  makeASong();
  save(h.pathInFolder("kept.kov"));
  h.window->close();
  EXPECT_TRUE(h.prompter.questions.empty());
  EXPECT_TRUE(h.prompter.saveQuestions.empty());
  EXPECT_EQ(h.log, (std::vector<std::string>{"closePort", "endProcess"}));
  // A later close request does not close the port twice.
  h.window->close();
  EXPECT_EQ(h.log.size(), 2u);
}

}  // namespace
}  // namespace kov::test
