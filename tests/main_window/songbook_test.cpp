// The songbook: a playlist or a folder of songs listed, filtered as typed
// and sorted; its songs loaded into the window by keyboard, one after the
// other, asking first about unsaved changes.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <set>

#include "charts/ireal.h"
#include "charts/song_sheet.h"
#include "main_window/songbook.h"
#include "main_window/songbook_window.h"
#include "platform/text_file.h"
#include "song/song_file.h"
#include "song/tempo_table.h"
#include "window_harness.h"

namespace kov::test {
namespace {

using gui::Songbook;

constexpr const char* kComposers[] = {"Antonín Dvořák", "Billy Strayhorn", "Michel Legrand",
                                      "Thelonious Monk"};
constexpr const char* kStyles[] = {"Bossa Nova", "Medium Swing", "Ballad"};

// Song n of a generated playlist: "Tune n", composer n mod 4, style n mod 3,
// tempo row n mod 40; every seventh is a "Café" tune.
charts::LeadSheet sheetNumber(int n) {
  song::Song s;
  s.settings.title = (n % 7 == 0 ? "Café Tune " : "Tune ") + std::to_string(n);
  s.settings.endBar = 8;
  s.settings.playTo = 8;
  s.settings.tempoIndex = static_cast<int16_t>(n % 40);
  s.settings.key = static_cast<int16_t>(n % 12);
  for (int bar = 0; bar < 8; ++bar) {
    s.chart.cells[static_cast<size_t>(4 * bar)] = {static_cast<uint8_t>(1 + (n + bar) % 12)};
  }
  charts::Warnings w;
  charts::LeadSheet sheet = charts::sheetFromSong(s, w);
  sheet.composer = kComposers[n % 4];
  sheet.style = kStyles[n % 3];
  return sheet;
}

std::string playlistOf(int songs) {
  std::vector<charts::LeadSheet> sheets;
  for (int n = 0; n < songs; ++n) sheets.push_back(sheetNumber(n));
  charts::Warnings w;
  return charts::writeIRealHtml(sheets, "Generated", w);
}

TEST(Songbook, FiltersALargePlaylistAsTypedIgnoringCaseAndAccents) {
  constexpr int kSongs = 1200;
  std::string error;
  std::optional<Songbook> book = Songbook::fromBytes("list.html", playlistOf(kSongs), error);
  ASSERT_TRUE(book) << error;
  ASSERT_EQ(book->entries().size(), static_cast<size_t>(kSongs));
  EXPECT_EQ(book->name(), "Generated");
  const auto count = [](auto&& pred) {
    int c = 0;
    for (int n = 0; n < kSongs; ++n) c += pred(n) ? 1 : 0;
    return static_cast<size_t>(c);
  };
  struct Case {
    const char* typed;
    size_t shown;
  };
  const Case cases[] = {
      {"", kSongs},
      {"cafe", count([](int n) { return n % 7 == 0; })},    // the accent is not typed
      {"CAFÉ", count([](int n) { return n % 7 == 0; })},    // nor the case
      {"dvorak", count([](int n) { return n % 4 == 0; })},  // a composer
      {"bossa", count([](int n) { return n % 3 == 0; })},   // a style
      {"  cafe   bossa ", count([](int n) { return n % 7 == 0 && n % 3 == 0; })},
      {"monk ballad", count([](int n) { return n % 4 == 3 && n % 3 == 2; })},
      {"tune 1199", 1},
      {"zebra", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    book->setFilter(QString::fromUtf8(c.typed));
    EXPECT_EQ(book->shown().size(), c.shown);
  }
  // Unsorted, the file's order.
  book->setFilter(QStringLiteral("strayhorn"));
  for (size_t i = 0; i < book->shown().size(); ++i) {
    EXPECT_EQ(book->entries()[static_cast<size_t>(book->shown()[i])].title.toStdString(),
              (static_cast<int>(4 * i + 1) % 7 == 0 ? "Café Tune " : "Tune ") +
                  std::to_string(4 * i + 1));
  }
}

TEST(Songbook, SortsByEveryColumnBothWaysKeepingTheFilterAndTheFilesOrderOnTies) {
  std::string error;
  std::optional<Songbook> book = Songbook::fromBytes("list.html", playlistOf(300), error);
  ASSERT_TRUE(book) << error;
  book->setFilter(QStringLiteral("tune 1"));  // 1, 10..19, 100..199
  const size_t shown = book->shown().size();
  for (int column = 0; column < Songbook::kColumns; ++column) {
    for (bool descending : {false, true}) {
      SCOPED_TRACE(column * 2 + descending);
      book->sortBy(static_cast<Songbook::Column>(column), descending);
      ASSERT_EQ(book->shown().size(), shown) << "the filter stays";
      for (size_t i = 1; i < book->shown().size(); ++i) {
        const gui::SongbookEntry& a = book->entries()[static_cast<size_t>(book->shown()[i - 1])];
        const gui::SongbookEntry& b = book->entries()[static_cast<size_t>(book->shown()[i])];
        int c = 0;
        switch (column) {
          case Songbook::kTitle:
            c = QString::compare(gui::foldForFilter(a.title), gui::foldForFilter(b.title));
            break;
          case Songbook::kComposer:
            c = QString::compare(gui::foldForFilter(a.composer), gui::foldForFilter(b.composer));
            break;
          case Songbook::kStyle:
            c = QString::compare(gui::foldForFilter(a.style), gui::foldForFilter(b.style));
            break;
          case Songbook::kKey:
            c = QString::compare(a.key, b.key);
            break;
          case Songbook::kTempo:
            c = a.tempo - b.tempo;
            break;
        }
        if (descending) c = -c;
        ASSERT_LE(c, 0) << a.title.toStdString() << " before " << b.title.toStdString();
        if (c == 0) {
          ASSERT_LT(a.sheet, b.sheet) << "ties keep the file's order";
        }
      }
    }
  }
  // "Café Tune 140" sorts among the C's, not after the Z's.
  book->setFilter(QString());
  book->sortBy(Songbook::kTitle, false);
  const auto& first = book->entries()[static_cast<size_t>(book->shown().front())];
  EXPECT_TRUE(first.title.startsWith(QStringLiteral("Café"))) << first.title.toStdString();
  // Tempo is a number: 55 before 100.
  book->sortBy(Songbook::kTempo, false);
  EXPECT_EQ(book->entries()[static_cast<size_t>(book->shown().front())].tempo, 50);
  EXPECT_EQ(book->entries()[static_cast<size_t>(book->shown().back())].tempo, 245);
}

class SongbookWindowTest : public ::testing::Test {
 protected:
  SongbookWindowTest() {
    h.window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
    h.window->setFocus();
  }
  std::string writeFile(const char* name, const std::string& bytes) {
    const std::string path = h.pathInFolder(name);
    EXPECT_EQ(platform::writeFileAtomic(path, bytes), platform::kOk);
    return path;
  }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : h.window.get(), k, mods);
  }
  void waitActive(QWidget* w) {
    for (int i = 0; i < 100 && QApplication::activeWindow() != w; ++i) QTest::qWait(5);
    ASSERT_EQ(QApplication::activeWindow(), w);
  }
  void waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 100 && !done(); ++i) QTest::qWait(5);
  }
  gui::SongbookWindow& book() { return h.window->songbookWindow(); }
  std::string title() const { return h.window->song().settings.title; }

  WindowHarness h;
};

TEST_F(SongbookWindowTest, APlaylistIsOpenedFilteredAndLoadedByKeyboardOneSongAfterAnother) {
  const std::string path = writeFile("standards.html", playlistOf(40));
  h.prompter.openPaths.push_back(path);
  key(Qt::Key_F6);
  waitActive(&book());
  // Alt+O opens a playlist through the dialog; a button's Alt key clicks it
  // a moment later, as the button is seen pressed.
  QTest::keyClick(&book(), Qt::Key_O, Qt::AltModifier);
  waitFor([&] { return h.window->songbook() != nullptr; });
  ASSERT_NE(h.window->songbook(), nullptr);
  EXPECT_EQ(h.prompter.openDialogs.size(), 1u);
  EXPECT_EQ(gui::RecentSongbooks().paths().value(0).toStdString(), path);

  // Type into the filter, go down into the list, Enter loads.
  QTest::keyClick(&book(), Qt::Key_F, Qt::AltModifier);
  ASSERT_EQ(QApplication::focusWidget(), book().filterBox());
  QTest::keyClicks(book().filterBox(), QStringLiteral("cafe"));
  EXPECT_EQ(book().list()->model()->rowCount(), 6);  // 0, 7, 14, 21, 28, 35
  key(Qt::Key_Down);
  ASSERT_EQ(QApplication::focusWidget(), book().list());
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  EXPECT_EQ(title(), "Café Tune 7");
  EXPECT_FALSE(h.window->hasUnsavedChanges()) << "it is kept in its playlist";
  // The status says first what the band plays for the pattern the chart's
  // style chose, as the read button does.
  const std::string status = book().statusLabel()->text().toStdString();
  EXPECT_EQ(status.rfind("スタイル\"Medium Swing\": ", 0), 0u) << status;
  EXPECT_NE(status.find("パターン「" + h.pattern().name + "」"), std::string::npos) << status;
  // The song after it in the list, from either window.
  key(Qt::Key_PageDown, Qt::AltModifier);
  EXPECT_EQ(title(), "Café Tune 14");  // a ballad
  EXPECT_NE(book().statusLabel()->text().toStdString().find("スタイル\"Ballad\": "),
            std::string::npos);
  h.window->activateWindow();
  waitActive(h.window.get());
  h.window->setFocus();
  key(Qt::Key_PageUp, Qt::AltModifier);
  EXPECT_EQ(title(), "Café Tune 7");
  key(Qt::Key_PageUp, Qt::AltModifier);
  key(Qt::Key_PageUp, Qt::AltModifier);  // the first stays the first
  EXPECT_EQ(title(), "Café Tune 0");
  EXPECT_EQ(h.cellText(0), "C");

  // An edit is asked about before the next song replaces it.
  h.clickCell(1);
  ASSERT_TRUE(h.window->hasUnsavedChanges());
  h.prompter.saveAnswers.push_back(platform::Prompter::SaveChoice::Cancel);
  key(Qt::Key_PageDown, Qt::AltModifier);
  EXPECT_EQ(title(), "Café Tune 0");
  h.prompter.saveAnswers.push_back(platform::Prompter::SaveChoice::Discard);
  key(Qt::Key_PageDown, Qt::AltModifier);
  EXPECT_EQ(title(), "Café Tune 7");
  EXPECT_EQ(h.prompter.saveQuestions.size(), 2u);

  // It becomes a file beside the playlist only when saved.
  EXPECT_FALSE(QFile::exists(h.inFolder(QStringLiteral("Café Tune 7.kov"))));
  const std::string target = h.pathInFolder("Café Tune 7.kov");
  h.prompter.savePaths.push_back(target);
  h.prompter.answers.push_back(true);  // the é is written as "?" in the file
  QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::Key_S));
  ASSERT_EQ(h.prompter.saveDialogs.size(), 1u);
  EXPECT_EQ(h.prompter.saveDialogs[0].initialPath, target);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(target)));
}

TEST_F(SongbookWindowTest, AFolderOfSongsListsThemAndSortsByAHeaderClick) {
  const QString folder = h.inFolder(QStringLiteral("songs"));
  ASSERT_TRUE(QDir().mkpath(folder));
  struct Written {
    const char* file;
    const char* title;
    int tempoRow;
    bool relative;
    int key;
  };
  const Written songs[] = {{"b.kov", "Beta", 30, true, 7},
                           {"a.kov", "Alpha", 10, false, 0},
                           {"c.kov", "Gamma", 20, true, 3}};
  for (const Written& w : songs) {
    song::Song s;
    s.settings.title = w.title;
    s.settings.tempoIndex = static_cast<int16_t>(w.tempoRow);
    s.settings.relative = w.relative;
    s.settings.key = static_cast<int16_t>(w.key);
    s.chart.cells[0] = {1};
    ASSERT_TRUE(song::SaveSong(s, (folder + "/" + w.file).toStdString()).ok());
  }
  h.prompter.folderPaths.push_back(folder.toStdString());
  key(Qt::Key_F6);
  waitActive(&book());
  QTest::keyClick(&book(), Qt::Key_D, Qt::AltModifier);
  waitFor([&] { return h.window->songbook() != nullptr; });
  ASSERT_NE(h.window->songbook(), nullptr);
  QAbstractItemModel* model = book().list()->model();
  ASSERT_EQ(model->rowCount(), 3);
  const auto column = [&](int c) {
    std::vector<std::string> out;
    for (int r = 0; r < model->rowCount(); ++r)
      out.push_back(model->index(r, c).data().toString().toStdString());
    return out;
  };
  // By file name; an absolute song has no key.
  EXPECT_EQ(column(Songbook::kTitle), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(column(Songbook::kKey), (std::vector<std::string>{"", "G", "Eb"}));
  EXPECT_EQ(column(Songbook::kTempo), (std::vector<std::string>{"100", "200", "150"}));
  // A click on the tempo header, then again for the other way.
  QHeaderView* header = book().list()->horizontalHeader();
  const QPoint tempo(header->sectionViewportPosition(Songbook::kTempo) + 5, 5);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, tempo);
  EXPECT_EQ(column(Songbook::kTitle), (std::vector<std::string>{"Alpha", "Gamma", "Beta"}));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, tempo);
  EXPECT_EQ(column(Songbook::kTitle), (std::vector<std::string>{"Beta", "Gamma", "Alpha"}));
  // A double-click loads the file itself.
  const QRect row = book().list()->visualRect(model->index(1, 0));
  QTest::mousePress(book().list()->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseRelease(book().list()->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(book().list()->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(title(), "Gamma");
  EXPECT_EQ(h.window->song().filePath, (folder + "/c.kov").toStdString());
}

TEST_F(SongbookWindowTest, ReadingAPlaylistOffersItsOtherSongsBeside) {
  h.prompter.openPaths.push_back(KOV_TEST_DATA_DIR "/charts/ireal_playlist.html");
  h.press("Cmd_read");
  EXPECT_EQ(title(), "Blues for Tests");
  ASSERT_NE(h.window->songbook(), nullptr);
  EXPECT_EQ(h.window->songbook()->entries().size(), 2u);
  EXPECT_TRUE(book().isVisible());
  // Something that is no chart says so and leaves no songbook behind it.
  h.prompter.openPaths.push_back(h.pathInFolder("missing.html"));
  QTest::mouseClick(book().openButton(), Qt::LeftButton);
  ASSERT_FALSE(h.prompter.messages.empty());
  EXPECT_NE(h.prompter.messages.back().find("(53)"), std::string::npos)
      << h.prompter.messages.back();
  EXPECT_EQ(h.window->songbook()->entries().size(), 2u);
}

}  // namespace
}  // namespace kov::test
