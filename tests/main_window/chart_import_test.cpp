// The read button with chart files: a chart becomes a new song, its
// approximations told once.
#include <gtest/gtest.h>

#include "charts/musicxml/mxl_archive.h"
#include "main_window/view_menu.h"
#include "platform/text_file.h"
#include "window_harness.h"

namespace kov::test {
namespace {

class ChartImportTest : public ::testing::Test {
 protected:
  explicit ChartImportTest(const std::string& bank = KOV_TEST_DATA_DIR "/main_window/rhythmp")
      : h(bank) {}
  std::string writeChart(const char* name, const std::string& bytes) {
    const std::string path = h.pathInFolder(name);
    EXPECT_EQ(platform::writeFileAtomic(path, bytes), platform::kOk);
    return path;
  }
  // Reads over the song on show; unsaved edits are given up when asked.
  void read(const std::string& path) {
    if (h.window->hasUnsavedChanges())
      h.prompter.saveAnswers.push_back(platform::Prompter::SaveChoice::Discard);
    h.prompter.openPaths.push_back(path);
    h.press("Cmd_read");
  }
  WindowHarness h;
};

TEST_F(ChartImportTest, TheReadDialogOffersTheChartFormats) {
  read("");
  ASSERT_EQ(h.prompter.openDialogs.size(), 1u);
  const std::string& filter = h.prompter.openDialogs[0].filter;
  EXPECT_EQ(filter.rfind("KOVファイル(*.kov);;コード譜(", 0), 0u) << filter;
  for (const char* pattern : {"*.html", "*.musicxml", "*.mxl", "*.cho", "*.txt"}) {
    EXPECT_NE(filter.find(pattern), std::string::npos) << pattern;
  }
}

TEST_F(ChartImportTest, AChartLoadsAsANewSongAndItsApproximationsAreShownOnce) {
  const std::string path = writeChart("song.cho",
                                      "{title: Imported}\n{key: D}\n{tempo: 132}\n"
                                      "{start_of_grid}\n"
                                      "| Dm7 . G7 . | Cmaj7 . . . | Csus2 . . . | C5 . . . |\n"
                                      "{end_of_grid}\n");
  read(path);
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  const std::string& message = h.prompter.messages[0];
  EXPECT_NE(message.find("3小節目: Csus2はCsus4(9)にしました(sus2)"), std::string::npos) << message;
  EXPECT_NE(message.find("4小節目: C5はCにしました(パワーコード)"), std::string::npos) << message;

  const song::Song& song = h.window->song();
  EXPECT_EQ(song.settings.title, "Imported");
  EXPECT_EQ(song.settings.key, 2);
  EXPECT_EQ(h.list("L_speed")->selectedRow(), 16);  // 132 plays as 130
  EXPECT_EQ(h.cellText(0), "Dm7");
  EXPECT_EQ(h.cellText(2), "G7");
  EXPECT_EQ(h.cellText(4), "CM7");
  EXPECT_EQ(h.text("Lbl_last"), "4");
  EXPECT_EQ(song.filePath, "");
  EXPECT_EQ(h.text("Lbl_fn"), "");

  // Saving asks where to keep it, with no name to start from.
  h.prompter.savePaths.push_back("");
  h.press("Cmd_save");
  ASSERT_EQ(h.prompter.saveDialogs.size(), 1u);
  EXPECT_EQ(h.prompter.saveDialogs[0].initialPath, "");
}

TEST_F(ChartImportTest, ACompressedMusicXmlScoreLoads) {
  const std::string score =
      "<?xml version=\"1.0\"?><score-partwise><work><work-title>Packed</work-title></work>"
      "<part-list><score-part id=\"P1\"/></part-list><part id=\"P1\"><measure>"
      "<attributes><divisions>1</divisions><key><fifths>1</fifths></key></attributes>"
      "<harmony><root><root-step>G</root-step></root><kind>major-seventh</kind></harmony>"
      "<note><rest/><duration>2</duration></note>"
      "<harmony><root><root-step>E</root-step></root><kind>power</kind></harmony>"
      "<note><rest/><duration>2</duration></note></measure></part></score-partwise>";
  std::string mxl;
  std::string error;
  ASSERT_TRUE(charts::packMxlScore(score, mxl, error)) << error;
  read(writeChart("packed.mxl", mxl));
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  EXPECT_NE(h.prompter.messages[0].find("1小節目: E5はEにしました"), std::string::npos)
      << h.prompter.messages[0];
  EXPECT_EQ(h.window->song().settings.title, "Packed");
  EXPECT_EQ(h.window->song().settings.key, 7);
  EXPECT_EQ(h.cellText(0), "GM7");
  EXPECT_EQ(h.cellText(2), "E");
}

TEST_F(ChartImportTest, APlaylistGivesItsFirstSongAndSaysSo) {
  read(KOV_TEST_DATA_DIR "/charts/ireal_playlist.html");
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  EXPECT_NE(h.prompter.messages[0].find("2"), std::string::npos);
  EXPECT_NE(h.prompter.messages[0].find("--split"), std::string::npos);
  EXPECT_EQ(h.window->song().settings.title, "Blues for Tests");
  EXPECT_EQ(h.cellText(0), "F7");
}

// The bank a user starts with, which has a pattern for every style.
class FactoryBankChartImportTest : public ChartImportTest {
 protected:
  FactoryBankChartImportTest() : ChartImportTest(KOV_SOURCE_DIR "/data/rhythmp") {}
};

TEST_F(FactoryBankChartImportTest, AChartsStyleSaysWhichBandStylePlays) {
  const struct {
    const char* file;
    std::string bytes;
    int slot;           // the pattern the style picks
    const char* shown;  // the band style's caption, "" for a pattern with none
  } cases[] = {
      {"bossa.cho", "{title: B}\n{meta: style Bossa Nova}\n[C] [Am] [Dm] [G7]\n", 14, "ボサノバ"},
      {"waltz.txt", "Style: Jazz Waltz\nTime: 3/4\n| C . . | G7 . . |\n", 12, "ワルツ"},
      {"rock.musicxml",
       "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"/></part-list>"
       "<part id=\"P1\"><measure><attributes><divisions>1</divisions></attributes>"
       "<direction><direction-type><words>Hard Rock</words></direction-type></direction>"
       "<harmony><root><root-step>E</root-step></root><kind>major</kind></harmony>"
       "<note><rest/><duration>4</duration></note></measure></part></score-partwise>",
       7, "ロック"},
      // No keyword matches: the meter's pattern plays, and its band style.
      {"polka.cho", "{meta: style Polka}\n[C] [G7]\n", 4, "8ビート"},
      {"none.cho", "{meta: style No Backing}\n[C] [G7]\n", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    h.prompter.messages.clear();
    read(writeChart(c.file, c.bytes));
    ASSERT_EQ(h.window->song().settings.pattern, c.slot);
    ASSERT_EQ(h.prompter.messages.size(), 1u);
    const std::string& message = h.prompter.messages[0];
    const std::string pattern = h.pattern().name;
    ASSERT_FALSE(pattern.empty());
    if (*c.shown != '\0') {
      EXPECT_NE(message.find("バンドはパターン「" + pattern + "」のスタイル「" + c.shown +
                             "」で演奏します"),
                std::string::npos)
          << message;
    } else {
      EXPECT_NE(message.find("パターン「" + pattern + "」にはバンドのスタイルがありません"),
                std::string::npos)
          << message;
    }
  }

  // A playlist's count stays first; the band line speaks of its first song.
  h.prompter.messages.clear();
  read(KOV_TEST_DATA_DIR "/charts/ireal_playlist.html");
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  const std::string& message = h.prompter.messages[0];
  const size_t count = message.find("--split");
  const size_t band = message.find("スタイル\"Medium Swing\": バンドはパターン「");
  ASSERT_NE(band, std::string::npos) << message;
  EXPECT_LT(count, band) << message;
  EXPECT_NE(message.find("のスタイル「4ビート」で演奏します"), std::string::npos) << message;
}

// The bank lists no pattern of the style: the window plays its first
// pattern, and speaks of that one.
TEST_F(ChartImportTest, TheBandStyleIsThatOfThePatternTheWindowChose) {
  read(writeChart("bossa.cho", "{meta: style Bossa Nova}\n[C] [Am] [Dm] [G7]\n"));
  ASSERT_EQ(h.window->song().settings.pattern, 0);
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  const std::string& message = h.prompter.messages[0];
  EXPECT_NE(message.find("スタイル\"Bossa Nova\": パターン「" + h.pattern().name +
                         "」にはバンドのスタイルがありません"),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("ボサノバ"), std::string::npos) << message;
}

TEST_F(FactoryBankChartImportTest, AChartWithoutAStyleSaysNothingOfTheBand) {
  // Exact: no message at all.
  read(
      writeChart("plain.cho",
                 "{start_of_grid}\n| C . . . | Am . . . | Dm . . . | G7 . . . |\n{end_of_grid}\n"));
  EXPECT_TRUE(h.prompter.messages.empty()) << h.prompter.messages.front();
  // Approximated: the approximations only.
  read(writeChart(
      "sus.cho",
      "{start_of_grid}\n| Csus2 . . . | Am . . . | Dm . . . | G7 . . . |\n{end_of_grid}\n"));
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  EXPECT_NE(h.prompter.messages[0].find("Csus4(9)"), std::string::npos) << h.prompter.messages[0];
  EXPECT_EQ(h.prompter.messages[0].find("バンド"), std::string::npos) << h.prompter.messages[0];
}

TEST_F(ChartImportTest, AChartThatCannotBeReadChangesNothing) {
  h.choose("L_pos", 2);
  h.clickCell(0);
  const song::Song before = h.window->song();
  read(writeChart("five.txt", "Time: 5/4\n| C . . . . |\n"));
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  EXPECT_NE(h.prompter.messages[0].find("1小節目: 5/4は演奏できません"), std::string::npos)
      << h.prompter.messages[0];
  EXPECT_EQ(h.window->song(), before);

  read(h.pathInFolder("missing.cho"));
  ASSERT_EQ(h.prompter.messages.size(), 2u);
  EXPECT_EQ(h.prompter.messages[1].rfind("エラーが発生しました(53)", 0), 0u)
      << h.prompter.messages[1];
}

// The warnings name what a chord became as the chart on show names it: the
// written chord stays as the author typed it.
TEST_F(ChartImportTest, ApproximationsNameTheChordAsTheViewShowsIt) {
  const std::string letters = writeChart("alt.cho",
                                         "{title: Alt}\n{key: A}\n{start_of_grid}\n"
                                         "| E7alt . . . | A . . . |\n{end_of_grid}\n");
  // Degrees read the same in every view.
  const std::string degrees = writeChart("degrees.cho",
                                         "{title: Degrees}\n{key: A}\n{start_of_grid}\n"
                                         "| V7alt . . . | I . . . |\n{end_of_grid}\n");
  struct Case {
    const std::string& chart;
    harmony::InstrumentView view;
    const char* shown;    // the first cell as the chart shows it
    const char* warning;  // the line that names it
  };
  const Case cases[] = {
      {letters, harmony::InstrumentView::Concert, "E7(+9)(-13)",
       "1小節目: E7altはE7(+9)(-13)にしました"},
      {letters, harmony::InstrumentView::Eb, "Db7(+9)(-13)",
       "1小節目: E7altはDb7(+9)(-13)にしました"},
      {letters, harmony::InstrumentView::Bb, "Gb7(+9)(-13)",
       "1小節目: E7altはGb7(+9)(-13)にしました"},
      {degrees, harmony::InstrumentView::Eb, "Ⅴ7(+9)(-13)",
       "1小節目: V7altはⅤ7(+9)(-13)にしました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    h.window->viewMenu().choose(c.view);
    h.prompter.messages.clear();
    read(c.chart);
    ASSERT_EQ(h.prompter.messages.size(), 1u);
    EXPECT_EQ(h.cellText(0), c.shown);
    EXPECT_NE(h.prompter.messages[0].find(c.warning), std::string::npos) << h.prompter.messages[0];
  }
}

}  // namespace
}  // namespace kov::test
