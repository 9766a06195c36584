// kov-render says everything in the interface's language: the windows'
// catalogue, chosen the same way at start-up.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli_fixtures.h"
#include "in_language.h"
#include "platform/text_file.h"

namespace kov::cli {
namespace {

using gui::Language;

bool hasJapanese(const std::string& utf8) {
  // Every Japanese character (kana, ideographs, full-width forms) takes three
  // bytes in UTF-8 with a lead byte 0xE3..0xE9 or 0xEF; the few other
  // three-byte signs kov-render writes (none so far) would show up here.
  for (unsigned char c : utf8) {
    if ((c >= 0xE3 && c <= 0xE9) || c == 0xEF) return true;
  }
  return false;
}

TEST(KovRenderLanguage, UsageErrorsAndFailuresComeInTheChosenLanguage) {
  test::TempFolder dir;
  patterns::PatternBank bank;
  bank.slots[0].name = patterns::kNoBackingName;
  const std::string bankPath = test::writeBank(dir, "bank", bank);
  song::Song empty;
  const std::string emptySong = test::writeSong(dir, "empty.kov", empty);
  song::Song outside;
  outside.settings.instrument = 40;
  const std::string outsideSong = test::writeSong(dir, "outside.kov", outside);
  song::Song chords;
  chords.chart.cells[0] = harmony::ChordCell{1, 0, 0, 0, 0, 0, 0, 0};
  const std::string chordSong = test::writeSong(dir, "chords.kov", chords);

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string japanese;
    std::string english;
  };
  const Case cases[] = {
      {{},
       kExitUsage,
       "kov-render: 曲が指定されていません\n使い方: kov-render",
       "kov-render: no song given\nUsage: kov-render"},
      {{"a.kov", "--chart", "--s"},
       kExitUsage,
       "オプション --s はどれとも決まりません(--split, --sharps, --soundfont)",
       "ambiguous option --s (--split, --sharps, --soundfont)"},
      {{"a.kov", "-o", "a.wav", "--bits", "20"},
       kExitUsage,
       "--bits 20: 16、24、32f のどれかを指定してください",
       "--bits 20: give 16, 24 or 32f"},
      {{dir / "missing.kov", "--chart", "--patterns", bankPath},
       kExitFailure,
       "missing.kov: エラーが発生しました(53)ファイルが見つかりません。",
       "missing.kov: An error occurred (53): File not found."},
      {{emptySong, "-o", dir / "out.mid", "--patterns", bankPath},
       kExitFailure,
       "kov-render: コード情報がありません中止します\n",
       "kov-render: There are no chords to play; stopped.\n"},
      {{outsideSong, "--chart", "--patterns", bankPath},
       kExitFailure,
       "outside.kov: エラーが発生しました(380)楽器 40 は一覧にありません(0..30)\n",
       "outside.kov: An error occurred (380): instrument 40 is not in the list (0..30)\n"},
      {{emptySong, "--chart", "--patterns", dir / "x/y"},
       kExitFailure,
       "kov-render: バッキングパターンファイル " + dir / "x/y" + " を読めません: ",
       "kov-render: The pattern file " + dir / "x/y" + " cannot be read: "},
      {{chordSong, "-o", dir / "out.wav", "--patterns", bankPath, "--soundfont", bankPath},
       kExitFailure,
       "kov-render: " + bankPath + " はサウンドフォントではありません\n",
       "kov-render: " + bankPath + " is not a SoundFont\n"},
  };
  for (const Language language : {Language::Japanese, Language::English}) {
    const test::InLanguage chosen(language);
    const bool english = language == Language::English;
    for (const Case& c : cases) {
      const test::RunResult r = test::runRender(c.args);
      EXPECT_EQ(r.status, c.status);
      EXPECT_NE(r.err.find(english ? c.english : c.japanese), std::string::npos) << r.err;
      if (english) {
        EXPECT_FALSE(hasJapanese(r.err)) << r.err;
      }
    }
    const test::RunResult help = test::runRender({"-h"});
    EXPECT_EQ(help.out.rfind(english ? "Usage: kov-render" : "使い方: kov-render", 0), 0u);
    EXPECT_EQ(hasJapanese(help.out), !english) << help.out;
  }
}

// What a chart import reports (the chord-name reader's approximations, the
// fitter's warnings and refusals, the readers' errors) follows the language
// as well, each with its song and bar.
TEST(KovRenderLanguage, ChartImportReportsComeInTheChosenLanguage) {
  test::TempFolder dir;
  const std::string playlist = std::string(KOV_TEST_DATA_DIR) + "/charts/ireal_playlist.html";
  struct Case {
    const char* name;  // the chart file written for the case, or none for the playlist
    const char* bytes;
    std::vector<std::string> japanese;
    std::vector<std::string> english;
  };
  const Case cases[] = {
      {"approximations.cho",
       "{title: A}\n{tempo: 132}\n{start_of_grid}\n"
       "| Dm7 . G7 . | Cmaj7 . . . | Csus2 . . . | C5 . . . |\n{end_of_grid}\n",
       {"3小節目: Csus2はCsus4(9)にしました(sus2)", "4小節目: C5はCにしました(パワーコード)",
        "テンポ132はテンポ130で演奏します"},
       {"bar 3: Csus2 became Csus4(9) (sus2)", "bar 4: C5 became C (power chord)",
        "tempo 132 plays as tempo 130"}},
      {"short.txt",
       "| C . . . | F . . . | G . . . |\n",
       {"チャートは3小節です: ENDを4小節目に置き、最後のコードをそこまで伸ばします"},
       {"the chart has 3 bars; END is set to bar 4 and the last chord is held to it"}},
      {"five.txt",
       "Time: 5/4\n| C . . . . |\n",
       {"1小節目: 5/4は演奏できません(チャートの小節は4/4, 3/4, 6/8, 12/8, 2/4だけです)"},
       {"bar 1: 5/4 cannot be played: the chart has bars of 4/4, 3/4, 6/8, 12/8 and 2/4 only"}},
      {"page.musicxml",
       "<?xml version=\"1.0\"?><html/>",
       {"MusicXML: MusicXMLの楽譜ではありません(文書は<html>です)"},
       {"MusicXML: not a MusicXML score (the document is <html>)"}},
      {nullptr,
       nullptr,
       {"2曲目: テンポ160はテンポ155で演奏します"},
       {"song 2: tempo 160 plays as tempo 155"}},
  };
  for (const Language language : {Language::Japanese, Language::English}) {
    const test::InLanguage chosen(language);
    const bool english = language == Language::English;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name ? c.name : "playlist");
      std::vector<std::string> args;
      if (c.name) {
        ASSERT_EQ(platform::writeFileAtomic(dir / c.name, c.bytes), platform::kOk);
        args = {dir / c.name, "-o", dir / "out.mid"};
      } else {
        args = {playlist, "--split", dir / (english ? "en" : "ja")};
      }
      args.insert(args.end(), {"--patterns", test::factoryBank()});
      const test::RunResult r = test::runRender(args);
      for (const std::string& text : english ? c.english : c.japanese) {
        EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
      }
      if (english) {
        EXPECT_FALSE(hasJapanese(r.err)) << r.err;
      }
    }
  }
}

// Every option's help is written for the catalogue: in Japanese, each line
// of the usage says its part in Japanese (an option added with an English
// help only would show English here).
TEST(KovRenderLanguage, EveryOptionsHelpIsTranslated) {
  const test::InLanguage japanese(Language::Japanese);
  const test::RunResult help = test::runRender({"-h"});
  size_t start = help.out.find("\n  -");
  ASSERT_NE(start, std::string::npos) << help.out;
  int lines = 0;
  for (size_t end; start < help.out.size(); start = end + 1) {
    end = help.out.find('\n', start + 1);
    if (end == std::string::npos) end = help.out.size();
    const std::string line = help.out.substr(start, end - start);
    if (line.find_first_not_of("\n ") == std::string::npos) continue;
    EXPECT_TRUE(hasJapanese(line)) << "no Japanese in the usage line: " << line;
    ++lines;
  }
  EXPECT_GT(lines, 10);
}

// The program picks the language itself, from KOV_LANG or the locale.
TEST(KovRenderLanguage, TheProgramFollowsKovLangAndTheLocale) {
  struct Case {
    const char* environment;
    const char* firstLine;
  };
  const Case cases[] = {
      {"KOV_LANG=en LANG=ja_JP.UTF-8", "kov-render: no song given\n"},
      {"KOV_LANG=ja LANG=C.UTF-8", "kov-render: 曲が指定されていません\n"},
      {"KOV_LANG= LC_ALL= LC_MESSAGES= LANG=ja_JP.UTF-8", "kov-render: 曲が指定されていません\n"},
      {"KOV_LANG= LC_ALL= LC_MESSAGES= LANG=C.UTF-8", "kov-render: no song given\n"},
  };
  test::TempFolder dir;
  for (const Case& c : cases) {
    const std::string command =
        "cd '" + dir.path() + "' && env " + c.environment + " '" + KOV_RENDER_EXE "' 2>err.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitUsage) << c.environment;
    EXPECT_EQ(test::readFile(dir / "err.txt").rfind(c.firstLine, 0), 0u) << c.environment;
  }
}

}  // namespace
}  // namespace kov::cli
