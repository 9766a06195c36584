// The songs last read or saved: kept between runs in the config folder the
// tests point at a temporary one, and offered by the read button's menu.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include "main_window/recent_songs.h"
#include "main_window/user_settings.h"
#include "window_harness.h"

namespace kov::test {
namespace {

const std::string kRelativeSong = KOV_TEST_DATA_DIR "/main_window/relative_in_d.kov";

// Empties the kept list before the window starts, so each test begins alone.
struct FreshList {
  FreshList() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kov"),
                       QStringLiteral("kov"));
    settings.clear();
    settings.sync();
  }
};

class RecentSongsTest : public ::testing::Test {
 protected:
  QMenu* openMenu() {
    QPushButton* read = h.find<QPushButton>("Cmd_read");
    Q_EMIT read->customContextMenuRequested(read->rect().center());
    auto* menu = h.find<QMenu>("mnrecent");
    EXPECT_TRUE(menu->isVisible());
    return menu;
  }
  QStringList menuTexts() {
    QMenu* menu = openMenu();
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    menu->close();
    return texts;
  }
  void choose(int entry) {
    QMenu* menu = openMenu();
    QAction* action = h.find<QAction>(QStringLiteral("mnrecent_%1").arg(entry));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  }
  // A copy of a song in the test's folder, under `name`.
  QString copyOf(const std::string& song, const char* name) {
    const QString path = h.inFolder(QString::fromUtf8(name));
    EXPECT_TRUE(QFile::copy(QString::fromStdString(song), path));
    return path;
  }

  FreshList fresh;
  WindowHarness h;
};

TEST_F(RecentSongsTest, TheConfigFolderIsTheTestsOwn) {
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kov"),
                           QStringLiteral("kov"));
  EXPECT_FALSE(settings.fileName().startsWith(QDir::homePath() + QStringLiteral("/.config")))
      << settings.fileName().toStdString();
}

// A settings file that is a FIFO would block the window for ever when Qt
// opens it, and one far too large is none of ours: the window says so once
// and goes on with the defaults, and the menu of recent songs still opens.
TEST(UserSettingsFile, ASettingsFileThatCannotBeUsedLeavesTheDefaults) {
  const QString path = gui::userSettingsPath();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  struct Case {
    const char* what;
    bool (*make)(const QString& path);
    const char* message;
  };
  const Case cases[] = {
      {"FIFO",
       [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
       "は通常のファイルではないので読みません: 既定の設定で続けます"},
      {"folder", [](const QString& p) { return QDir().mkdir(p); },
       "は通常のファイルではないので読みません"},
      {"large file",
       [](const QString& p) {
         QFile file(p);
         return file.open(QIODevice::WriteOnly) &&
                file.write(QByteArray((1 << 20) + 1, '#')) == (1 << 20) + 1;
       },
       "は1 MiBより大きいので読みません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path);
    QDir().rmdir(path);
    ASSERT_TRUE(c.make(path));
    {
      WindowHarness h;
      ASSERT_EQ(h.prompter.messages.size(), 1u);
      EXPECT_NE(h.prompter.messages[0].find(path.toStdString() + " " + c.message),
                std::string::npos)
          << h.prompter.messages[0];
      QPushButton* read = h.find<QPushButton>("Cmd_read");
      Q_EMIT read->customContextMenuRequested(read->rect().center());
      auto* menu = h.find<QMenu>("mnrecent");
      ASSERT_EQ(menu->actions().size(), 1);
      EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("最近の曲はありません"));
      menu->close();
      // Nothing is written over it either.
      gui::RecentSongs().add(h.inFolder(QStringLiteral("a.kov")));
      gui::rememberView(harmony::InstrumentView::Bb);
    }
    EXPECT_FALSE(QFileInfo(path).isFile() && QFileInfo(path).size() < 1000) << c.what;
    EXPECT_EQ(gui::rememberedView(), std::nullopt);
  }
  QFile::remove(path);
  QDir().rmdir(path);
}

TEST_F(RecentSongsTest, ReadsAndSavesComeFirstOnceEachAndTenAreKept) {
  EXPECT_EQ(menuTexts(), QStringList{QStringLiteral("最近の曲はありません")});

  const QString a = copyOf(kRelativeSong, "a.kov");
  h.prompter.openPaths.push_back(a.toStdString());
  h.press("Cmd_read");
  const QString b = h.inFolder(QStringLiteral("b.kov"));
  h.prompter.savePaths.push_back(b.toStdString());
  h.press("Cmd_save");
  EXPECT_EQ(menuTexts(), (QStringList{b, a}));
  // Read again: first, not twice.
  h.prompter.openPaths.push_back(a.toStdString());
  h.press("Cmd_read");
  EXPECT_EQ(menuTexts(), (QStringList{a, b}));

  for (int i = 0; i < 11; ++i) {
    const QString path = h.inFolder(QStringLiteral("s%1.kov").arg(i));
    h.prompter.savePaths.push_back(path.toStdString());
    h.press("Cmd_save");
  }
  const QStringList kept = menuTexts();
  ASSERT_EQ(kept.size(), 10);
  EXPECT_EQ(kept.front(), h.inFolder(QStringLiteral("s10.kov")));
  EXPECT_EQ(kept.back(), h.inFolder(QStringLiteral("s1.kov")));
  EXPECT_TRUE(h.prompter.messages.empty());
}

TEST_F(RecentSongsTest, AChartFileReadIsKeptAndReadAgainFromTheMenu) {
  const QString chart = h.inFolder(QStringLiteral("tune.cho"));
  QFile file(chart);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "{title: Tune}\n{start_of_grid}\n| Dm7 . G7 . | C . . . | F . . . | C . . . "
      "|\n{end_of_grid}\n");
  file.close();
  h.prompter.openPaths.push_back(chart.toStdString());
  h.press("Cmd_read");
  ASSERT_TRUE(h.prompter.messages.empty()) << h.prompter.messages[0];
  EXPECT_EQ(menuTexts(), QStringList{chart});
  h.window->song().settings.title.clear();
  h.prompter.saveAnswers.push_back(
      platform::Prompter::SaveChoice::Discard);  // the imported chart was never saved
  choose(0);
  EXPECT_EQ(h.window->song().settings.title, "Tune");
}

TEST_F(RecentSongsTest, AFailedReadIsNotKept) {
  h.prompter.openPaths.push_back(KOV_TEST_DATA_DIR "/main_window/short_chart.kov");
  h.press("Cmd_read");
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  EXPECT_EQ(menuTexts(), QStringList{QStringLiteral("最近の曲はありません")});
}

TEST_F(RecentSongsTest, ChoosingASongReadsItWithoutTheDialog) {
  const QString a = copyOf(kRelativeSong, "a.kov");
  gui::RecentSongs().add(a);
  h.window->song().chart.cells[0] = {};
  choose(0);
  EXPECT_TRUE(h.prompter.openDialogs.empty());
  EXPECT_TRUE(h.prompter.messages.empty());
  EXPECT_EQ(h.window->song().filePath, a.toStdString());
  EXPECT_EQ(h.window->song().settings.title, "ブルース in D");
  EXPECT_EQ(h.text("Lbl_fn"), a.toStdString());
}

TEST_F(RecentSongsTest, AMissingSongIsDroppedWithOneMessage) {
  const QString a = copyOf(kRelativeSong, "a.kov");
  const QString gone = copyOf(kRelativeSong, "gone.kov");
  gui::RecentSongs().add(a);
  gui::RecentSongs().add(gone);
  ASSERT_TRUE(QFile::remove(gone));
  const song::Song before = h.window->song();

  choose(0);
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  EXPECT_NE(h.prompter.messages[0].find(gone.toStdString()), std::string::npos);
  // Nothing was read: not even the file name changed.
  EXPECT_EQ(h.window->song(), before);
  EXPECT_EQ(menuTexts(), QStringList{a});
}

TEST_F(RecentSongsTest, TheListOutlivesTheWindow) {
  const QString a = copyOf(kRelativeSong, "a.kov");
  h.prompter.openPaths.push_back(a.toStdString());
  h.press("Cmd_read");
  WindowHarness next;
  QPushButton* read = next.find<QPushButton>("Cmd_read");
  Q_EMIT read->customContextMenuRequested(read->rect().center());
  auto* menu = next.find<QMenu>("mnrecent");
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), a);
}

}  // namespace
}  // namespace kov::test
