// kov-render's options, outputs and failures, through its main function
// with captured streams, and once as the built program.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "cli/render_options.h"
#include "cli_fixtures.h"
#include "in_language.h"
#include "midi_file_reader.h"
#include "platform/error_codes.h"
#include "song/tempo_table.h"

namespace kov::cli {
namespace {

using test::chord;
using test::runRender;

std::string spaces(size_t n) {
  return std::string(n, ' ');
}

// The bank the tests play from: slot 0 as the factory bank names it, and a
// pattern in slot 2.
patterns::PatternBank testBank() {
  patterns::PatternBank bank;
  bank.slots[0].name = patterns::kNoBackingName;
  bank.slots[0].count = 4;
  bank.slots[2].name = "test";
  bank.slots[2].count = 4;
  bank.slots[2].steps[0] = 100;
  bank.slots[2].steps[48] = 100;
  return bank;
}

song::Song smallSong() {
  song::Song s;
  auto& st = s.settings;
  st.title = "Test, A";
  st.countMode = 1;
  st.instrument = 24;
  st.pattern = 2;
  st.tempoIndex = 14;
  st.endBar = 8;
  st.playTo = 8;
  st.choruses = 2;
  return s;
}

// A relative song in D: Ⅰ and Ⅱbm7 in bar 1, Ⅴ7/Ⅶ in bar 2, Ⅳ in bar 9.
song::Song relativeSong() {
  song::Song s = smallSong();
  s.settings.relative = true;
  s.settings.key = 2;
  s.chart.cells[0] = chord(1);
  s.chart.cells[2] = chord(2, 1, 1);
  s.chart.cells[4] = chord(8, 0, 1, 12);
  s.chart.cells[32] = chord(6);
  return s;
}

class KovRender : public ::testing::Test {
 protected:
  void SetUp() override { bank_ = test::writeBank(dir_, "bank", testBank()); }
  std::string song(const std::string& name, const song::Song& s) {
    return test::writeSong(dir_, name, s);
  }
  test::TempFolder dir_;
  std::string bank_;
};

// Text outputs --------------------------------------------------------------

TEST_F(KovRender, ChartShowsTheHeaderAndTheRowsThatHoldChords) {
  const std::string path = song("rel.kov", relativeSong());
  const test::RunResult r = runRender({path, "--chart", "--patterns", bank_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Cells are padded to the widest symbol (four characters); bars 5-8 hold
  // no chord and are left out.
  const std::string expected =
      "タイトル: Test, A\n"
      "キー: D\n"
      "ルート音: 相対音程\n"
      "テンポ: 120\n"
      "楽器: Acoustic Guitar(nylon)\n"
      "バッキングパターン: 3 test\n"
      "END位置: 8  ｲﾝﾄﾛ小節数: 0  ｴﾝﾃﾞ小節数: 0  開始: 1  終了: 8  ｺｰﾗｽ: 2  ｶｳﾝﾄ: 全体\n"
      "\n" +
      std::string(" 1 | Ⅰ") + spaces(9) + "Ⅱbm7" + spaces(5) + " | Ⅴ7/Ⅶ" + spaces(15) + " |" +
      spaces(20) + " |" + spaces(20) + " |\n" + " 9 | Ⅳ" + spaces(18) + " |" + spaces(20) + " |" +
      spaces(20) + " |" + spaces(20) + " |\n";
  EXPECT_EQ(r.out, expected);
}

TEST_F(KovRender, TsvNamesTheChordsInTheChosenNotation) {
  const std::string path = song("rel.kov", relativeSong());
  struct Case {
    std::vector<std::string> flags;
    std::string bar1, bar2, bar9;
  };
  const Case cases[] = {
      {{}, "1\tⅠ\t\tⅡbm7\t", "2\tⅤ7/Ⅶ\t\t\t", "9\tⅣ\t\t\t"},
      {{"--sharps"}, "1\tⅠ\t\tⅠ#m7\t", "2\tⅤ7/Ⅶ\t\t\t", "9\tⅣ\t\t\t"},
      {{"--letters"}, "1\tD\t\tEbm7\t", "2\tA7/Db\t\t\t", "9\tG\t\t\t"},
      {{"--letters", "--sharps"}, "1\tD\t\tD#m7\t", "2\tA7/C#\t\t\t", "9\tG\t\t\t"},
      // A relative song moves by its key alone: D - 3 = B.
      {{"--letters", "--transpose", "-3"}, "1\tB\t\tCm7\t", "2\tGb7/Bb\t\t\t", "9\tE\t\t\t"},
      // Read by transposing instruments: degrees stay, letters move up by
      // the instrument's interval (D reads E, B, A).
      {{"--view", "Bb"}, "1\tⅠ\t\tⅡbm7\t", "2\tⅤ7/Ⅶ\t\t\t", "9\tⅣ\t\t\t"},
      {{"--letters", "--view", "Bb"}, "1\tE\t\tFm7\t", "2\tB7/Eb\t\t\t", "9\tA\t\t\t"},
      {{"--letters", "--view=Eb"}, "1\tB\t\tCm7\t", "2\tGb7/Bb\t\t\t", "9\tE\t\t\t"},
      {{"--letters", "--view", "F", "--sharps"}, "1\tA\t\tA#m7\t", "2\tE7/G#\t\t\t", "9\tD\t\t\t"},
      {{"--letters", "--view", "C"}, "1\tD\t\tEbm7\t", "2\tA7/Db\t\t\t", "9\tG\t\t\t"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {path, "--tsv", "--patterns", bank_};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    std::ostringstream out, err;
    ASSERT_EQ(kovRenderMain(args, out, err), 0) << err.str();
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 72u);
    EXPECT_EQ(lines[0], c.bar1);
    EXPECT_EQ(lines[1], c.bar2);
    EXPECT_EQ(lines[2], "3\t\t\t\t");
    EXPECT_EQ(lines[8], c.bar9);
    EXPECT_EQ(lines[71], "72\t\t\t\t");
  }
}

TEST_F(KovRender, ChartForATransposingInstrumentNamesTheKeyItReads) {
  song::Song s = smallSong();
  s.settings.key = 2;           // unused by the chords of an absolute song, shown all the same
  s.chart.cells[0] = chord(1);  // C
  s.chart.cells[1] = chord(11, 0, 1, 3);  // Bb7/D
  const std::string path = song("abs.kov", s);
  const test::RunResult r = runRender({path, "--chart", "--view", "Eb", "--patterns", bank_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("キー: B\n移調表示: Eb管 (実音のキー: D)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" 1 | A    G7/B "), std::string::npos) << r.out;
  // At concert pitch the header has no such line.
  const test::RunResult concert = runRender({path, "--chart", "--patterns", bank_});
  EXPECT_EQ(concert.out.find("移調表示"), std::string::npos);
  EXPECT_NE(concert.out.find("キー: D\n"), std::string::npos);
}

// Song file output and transposing ------------------------------------------

song::Song absoluteSong() {
  song::Song s = smallSong();
  s.settings.key = 7;                     // kept but unused in an absolute song
  s.chart.cells[0] = chord(1);            // C
  s.chart.cells[1] = chord(8, 0, 0, 12);  // G/B
  s.chart.cells[2] = chord(0, 1, 0, 5);   // empty, with stale bytes
  s.chart.cells[3] = chord(11, 0, 1, 3);  // Bb7/D
  s.chart.cells[4] = chord(6, 0, 0, 6);   // F/F: bass on the root
  return s;
}

TEST_F(KovRender, TransposedAbsoluteSongMovesEveryRootAndBass) {
  const std::string path = song("abs.kov", absoluteSong());
  struct Case {
    std::string n;
    harmony::ChordCell c, gb, bb7d, ff;
  };
  const Case cases[] = {
      {"2", chord(3), chord(10, 0, 0, 2), chord(1, 0, 1, 5), chord(8, 0, 0, 8)},
      {"+1", chord(2), chord(9, 0, 0, 1), chord(12, 0, 1, 4), chord(7, 0, 0, 7)},
      {"-11", chord(2), chord(9, 0, 0, 1), chord(12, 0, 1, 4), chord(7, 0, 0, 7)},
      {"-3", chord(10), chord(5, 0, 0, 9), chord(8, 0, 1, 12), chord(3, 0, 0, 3)},
      {"11", chord(12), chord(7, 0, 0, 11), chord(10, 0, 1, 2), chord(5, 0, 0, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const std::string out = dir_ / "moved.kov";
    const test::RunResult r = runRender({path, "--transpose", c.n, "-o", out, "--patterns", bank_});
    ASSERT_EQ(r.status, 0) << r.err;
    // Exactly the file the program saves for the moved song; loading drops
    // the stale bytes of the empty cell, as the program's load does.
    song::Song expected = absoluteSong();
    expected.chart.cells[0] = c.c;
    expected.chart.cells[1] = c.gb;
    expected.chart.cells[2] = {};
    expected.chart.cells[3] = c.bb7d;
    expected.chart.cells[4] = c.ff;
    EXPECT_EQ(test::readFile(out), song::formatSongFile(expected));
  }
}

TEST_F(KovRender, TransposedRelativeSongMovesOnlyItsKey) {
  const std::string path = song("rel.kov", relativeSong());  // key 2
  for (const auto& [n, key] : {std::pair{"5", 7}, std::pair{"-3", 11}, std::pair{"10", 0}}) {
    SCOPED_TRACE(n);
    const std::string out = dir_ / "moved.kov";
    ASSERT_EQ(runRender({path, "--transpose", n, "-o", out, "--patterns", bank_}).status, 0);
    song::Song expected = relativeSong();
    expected.settings.key = static_cast<int16_t>(key);
    EXPECT_EQ(test::readFile(out), song::formatSongFile(expected));
  }
}

TEST_F(KovRender, SongOutputIsTheSongAsTheProgramSavesItAfterLoading) {
  // A file this program wrote comes back byte for byte.
  const std::string path = song("abs.kov", absoluteSong());
  const std::string out = dir_ / "copy.KOV";
  ASSERT_EQ(runRender({path, "-o", out, "--patterns", bank_}).status, 0);
  song::Song loaded = absoluteSong();
  loaded.chart.cells[2] = {};
  EXPECT_EQ(test::readFile(out), song::formatSongFile(loaded));

  // A pattern slot the bank does not list loads as the list's first row.
  song::Song s = absoluteSong();
  s.settings.pattern = 7;
  const std::string unlisted = song("unlisted.kov", s);
  ASSERT_EQ(runRender({unlisted, "-o", out, "--patterns", bank_}).status, 0);
  song::SongFileContent content;
  ASSERT_EQ(song::parseSongFile(test::readFile(out), content), platform::kOk);
  EXPECT_EQ(content.patternSlot, 0);
}

TEST_F(KovRender, TransposeMovesTheNotesOfTheMidiFile) {
  song::Song s = smallSong();
  s.chart.cells[0] = chord(1);  // C: 60, 64, 67 struck in every bar
  const std::string path = song("c.kov", s);
  for (const auto& [n, notes] :
       {std::pair{"0", std::set<int>{60, 64, 67}}, std::pair{"2", std::set<int>{62, 66, 69}},
        std::pair{"-1", std::set<int>{71, 75, 78}}}) {
    SCOPED_TRACE(n);
    const std::string out = dir_ / "c.mid";
    ASSERT_EQ(runRender({path, "-o", out, "--transpose", n, "--patterns", bank_}).status, 0);
    const test::MidiFile f = test::readMidiFile(test::readFile(out));
    ASSERT_EQ(f.error, "");
    std::set<int> struck;
    for (const test::Stamped& m : f.messages) {
      if ((m.word & 0xFF) == 0x90) struck.insert(static_cast<int>((m.word >> 8) & 0xFF));
    }
    EXPECT_EQ(struck, notes);
  }
}

// Failures -------------------------------------------------------------------

TEST_F(KovRender, FailuresSayWhatFailedAndLeaveNoOutputBehind) {
  song::Song good = smallSong();
  good.chart.cells[0] = chord(1);
  const std::string songPath = song("song.kov", good);
  song::Song none = smallSong();
  none.settings.playFrom = 5;
  none.chart.cells[0] = chord(1);  // bar 1 lies before the play range
  const std::string noChord = song("nochord.kov", none);
  const std::string whole = test::readFile(songPath);
  ASSERT_EQ(platform::writeFileAtomic(dir_ / "short.kov", whole.substr(0, whole.size() / 2)),
            platform::kOk);
  std::string bank = test::readFile(bank_);
  bank.replace(bank.find(" 100 "), 5, " 300 ");  // a step beyond a byte
  ASSERT_EQ(platform::writeFileAtomic(dir_ / "badbank", bank), platform::kOk);
  ASSERT_EQ(::mkdir((dir_ / "folder.mid").c_str(), 0755), 0);
  // Values no list holds: the instrument on the second line, the key on the third.
  std::string outside = whole;
  const size_t second = outside.find("\r\n") + 2;
  outside.replace(second, outside.find(',', second) - second, " 40 ");
  ASSERT_EQ(platform::writeFileAtomic(dir_ / "instrument40.kov", outside), platform::kOk);
  outside = whole;
  const size_t third = outside.find("\r\n", outside.find("\r\n") + 2) + 2;
  outside.replace(outside.find(',', third) + 1,
                  outside.find("\r\n", third) - outside.find(',', third) - 1, " 12 ");
  ASSERT_EQ(platform::writeFileAtomic(dir_ / "key12.kov", outside), platform::kOk);

  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string output;  // must not exist afterwards
  };
  const std::string mid = dir_ / "out.mid";
  const std::string wav = dir_ / "out.wav";
  const std::string font = test::testSoundfont();
  const Case cases[] = {
      {{noChord, "-o", mid, "--patterns", bank_}, "コード情報がありません中止します", mid},
      {{noChord, "-o", wav, "--patterns", bank_}, "コード情報がありません中止します", wav},
      {{dir_ / "missing.kov", "-o", mid, "--patterns", bank_},
       dir_ / "missing.kov: エラーが発生しました(53)ファイルが見つかりません。",
       mid},
      {{dir_ / "short.kov", "--chart", "--patterns", bank_},
       "short.kov: エラーが発生しました(62)ファイルの終わりを越えて読み込もうとしました。",
       ""},
      {{songPath, "-o", mid, "--patterns", dir_ / "nobank"},
       "バッキングパターンファイル " + dir_ / "nobank" +
           " を読めません: " + platform::describeError(platform::kFileNotFound) + " (53)",
       mid},
      {{songPath, "-o", mid, "--patterns", dir_ / "badbank"},
       "バッキングパターンファイル " + dir_ / "badbank" +
           " を読めません: " + platform::describeError(platform::kOverflow) + " (6)",
       mid},
      {{dir_ / "instrument40.kov", "-o", mid, "--patterns", bank_},
       "instrument40.kov: エラーが発生しました(380)楽器 40 は一覧にありません(0..30)",
       mid},
      {{dir_ / "key12.kov", "--chart", "--patterns", bank_},
       "key12.kov: エラーが発生しました(380)調 12 は一覧にありません(0..11)",
       ""},
      {{songPath, "-o", mid, "--patterns", dir_.path()}, "読み取り専用です", mid},
      {{songPath, "-o", dir_ / "no/out.mid", "--patterns", bank_},
       dir_ / "no/out.mid" + " に書き込めません: フォルダがありません (76)",
       dir_ / "no"},
      {{songPath, "-o", dir_ / "no/out.kov", "--patterns", bank_},
       "フォルダがありません (76)",
       dir_ / "no"},
      // Without a soundfont installed the synthesizer fails first.
      {{songPath, "-o", dir_ / "no/out.wav", "--patterns", bank_, "--soundfont",
        font.empty() ? dir_ / "none.sf2" : font},
       font.empty() ? "サウンドフォントが見つかりません" : "フォルダがありません (76)",
       dir_ / "no"},
      {{songPath, "-o", dir_ / "folder.mid", "--patterns", bank_},
       "書き込めません(読み取り専用",
       ""},
      {{songPath, "-o", wav, "--patterns", bank_, "--soundfont", dir_ / "none.sf2"},
       "サウンドフォントが見つかりません: " + dir_ / "none.sf2",
       wav},
  };
  const std::vector<std::string> before = dir_.names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
    std::ostringstream out, err;
    EXPECT_EQ(kovRenderMain(c.args, out, err), kExitFailure);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_EQ(err.str().rfind("kov-render: ", 0), 0u) << err.str();
    if (!c.output.empty()) {
      EXPECT_FALSE(test::fs::exists(c.output));
    }
    EXPECT_EQ(dir_.names(), before);  // no temporary file left either
  }
}

// Practice options are checked against the song they shape: bars 5-12 of a
// 16-bar song here.
TEST_F(KovRender, PracticeOptionsThatDoNotFitTheSongAreRefused) {
  const test::InLanguage english(gui::Language::English);
  song::Song s = smallSong();
  s.settings.endBar = 16;
  s.settings.playFrom = 5;
  s.settings.playTo = 12;
  s.chart.cells[16] = chord(1);  // bar 5
  const std::string songPath = song("song.kov", s);
  const std::string mid = dir_ / "out.mid";
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"--from", "20"}, kExitUsage, "kov-render: --from 20: the song ends at bar 16\n"},
      {{"--to", "17"}, kExitUsage, "kov-render: --to 17: the song ends at bar 16\n"},
      {{"--from", "13"},
       kExitUsage,
       "kov-render: --from 13 comes after the song's last bar to play, 12: give --to as well\n"},
      {{"--to", "4"},
       kExitUsage,
       "kov-render: --to 4 comes before the song's first bar to play, 5: give --from as well\n"},
      // 99 choruses of bars 1-16, joined: 1 + 99 x 16 entries and the end mark.
      {{"--from", "1", "--to", "16", "--choruses", "99"},
       kExitUsage,
       "kov-render: the performance does not fit: a play order holds 1024 bars, count bars "
       "included; give fewer --choruses\n"},
      {{"--from", "9", "--to", "12"},
       kExitFailure,
       "kov-render: There are no chords to play; stopped.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    std::vector<std::string> args = {songPath, "-o", mid, "--patterns", bank_};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::ostringstream out, err;
    EXPECT_EQ(kovRenderMain(args, out, err), c.status);
    EXPECT_EQ(err.str(), c.message);
    EXPECT_FALSE(test::fs::exists(mid));
  }

  // A tempo between two rows of the list plays at the nearest one, and says so.
  const test::RunResult r =
      runRender({songPath, "-o", mid, "--patterns", bank_, "--tempo", "123", "--choruses", "1"});
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_EQ(r.err, "kov-render: --tempo 123 plays at 125, the nearest tempo of the list\n");
  EXPECT_EQ(test::readMidiFile(test::readFile(mid)).tempo, 480000u);  // 12000 x 5000 / 125
}

// A tempo halfway between two rows plays at the faster one, whether a chart
// brings it or --tempo asks for it: both reach the same row.
TEST_F(KovRender, AChartTempoAndTheTempoOptionMeetTheSameRowOnATie) {
  struct Case {
    int tempo, played;
  };
  const test::InLanguage english(gui::Language::English);
  for (const Case& c : {Case{255, 260}, Case{265, 270}}) {
    SCOPED_TRACE(c.tempo);
    const std::string tempo = std::to_string(c.tempo);
    const std::string chart = dir_ / "tie.cho";
    ASSERT_EQ(platform::writeFileAtomic(chart, "{title: Tie}\n{tempo: " + tempo +
                                                   "}\n{start_of_grid}\n| C . . . |\n"
                                                   "{end_of_grid}\n"),
              platform::kOk);
    const test::RunResult imported =
        runRender({chart, "-o", dir_ / "tie.kov", "--patterns", bank_});
    ASSERT_EQ(imported.status, kExitOk) << imported.err;
    EXPECT_NE(imported.err.find("tempo " + tempo + " plays as tempo " + std::to_string(c.played)),
              std::string::npos)
        << imported.err;
    song::Song fromChart;
    ASSERT_TRUE(song::LoadSong(fromChart, dir_ / "tie.kov").ok());
    EXPECT_EQ(song::tempoOfRow(fromChart.settings.tempoIndex), c.played);

    song::Song s = smallSong();
    s.chart.cells[0] = chord(1);
    const std::string songPath = song("tied.kov", s);
    const test::RunResult asked = runRender({songPath, "-o", dir_ / "asked.mid", "--patterns",
                                             bank_, "--tempo", tempo, "--choruses", "1"});
    ASSERT_EQ(asked.status, kExitOk) << asked.err;
    EXPECT_EQ(asked.err, "kov-render: --tempo " + tempo + " plays at " + std::to_string(c.played) +
                             ", the nearest tempo of the list\n");
    s.settings.tempoIndex = fromChart.settings.tempoIndex;
    const test::RunResult atRow = runRender(
        {song("row.kov", s), "-o", dir_ / "row.mid", "--patterns", bank_, "--choruses", "1"});
    ASSERT_EQ(atRow.status, kExitOk) << atRow.err;
    EXPECT_EQ(test::readMidiFile(test::readFile(dir_ / "asked.mid")).tempo,
              test::readMidiFile(test::readFile(dir_ / "row.mid")).tempo);
  }
}

TEST_F(KovRender, FailedExportKeepsAnEarlierOutputFile) {
  song::Song none = smallSong();
  none.settings.playFrom = 5;
  none.chart.cells[0] = chord(1);
  const std::string noChord = song("nochord.kov", none);
  const std::string out = dir_ / "keep.mid";
  ASSERT_EQ(platform::writeFileAtomic(out, "earlier"), platform::kOk);
  EXPECT_EQ(runRender({noChord, "-o", out, "--patterns", bank_}).status, kExitFailure);
  EXPECT_EQ(test::readFile(out), "earlier");
}

// Every option that takes a number refuses what is no finite number in its
// range before anything is rendered or written: from_chars reads "nan" and
// "inf" as numbers, and a NaN would pass a range check.
TEST_F(KovRender, NumericOptionsRefuseAnythingButAFiniteNumberInRange) {
  song::Song s = smallSong();
  s.chart.cells[0] = chord(1);
  const std::string songPath = song("song.kov", s);
  struct Option {
    std::string name;
    std::string output;  // an -o name the option is used with
    std::string good;    // a value the option takes
  };
  const Option options[] = {
      {"--transpose", "out.mid", "3"},    {"--quality", "out.ogg", "4.5"},
      {"--loudness", "out.wav", "-20.5"}, {"--from", "out.mid", "1"},
      {"--to", "out.mid", "8"},           {"--choruses", "out.mid", "2"},
      {"--tempo", "out.mid", "120"},      {"--tempo-step", "out.mid", "1"},
      {"--count-in", "out.mid", "2"},     {"--jobs", "out.wav", "2"},
      {"--tempo-top", "out.mid", "200"},  {"--key-step", "out.mid", "5"},
      {"--key-seed", "out.mid", "7"},     {"--loop", "out.mid", "1-4"},
      {"--jobs", "out.wav", "2"},
  };
  const std::string bad[] = {"nan", "NaN", "-nan", "inf", "-inf", "infinity", "1e999", "-1e999",
                             "0x3", "",    "3x",   "3 ",  " 3",   "1e",       "-"};
  const std::vector<std::string> before = dir_.names();
  test::LeftOutFormats leftOut;
  for (const Option& option : options) {
    if (leftOut.skip(option.output)) continue;
    const std::vector<std::string> usable = {
        songPath, "-o", dir_ / option.output, "--patterns", bank_, option.name, option.good};
    EXPECT_TRUE(parseArguments(usable).ok()) << option.name << " " << option.good;
    for (const std::string& value : bad) {
      SCOPED_TRACE(option.name + " '" + value + "'");
      for (const std::vector<std::string>& args : {
               std::vector<std::string>{songPath, "-o", dir_ / option.output, "--patterns", bank_,
                                        option.name, value},
               std::vector<std::string>{songPath, "-o", dir_ / option.output, "--patterns", bank_,
                                        option.name + "=" + value},
           }) {
        std::ostringstream out, err;
        EXPECT_EQ(kovRenderMain(args, out, err), kExitUsage);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str().rfind("kov-render: " + option.name + " " + value + ": ", 0), 0u)
            << err.str();
        EXPECT_NE(err.str().find("\n使い方: kov-render"), std::string::npos);
      }
    }
  }
  EXPECT_EQ(dir_.names(), before);  // no output and no temporary, not even an empty one
  if (leftOut.any()) GTEST_SKIP() << leftOut.reason();
}

TEST(KovRenderArguments, UnusableArgumentsPrintTheUsage) {
  const test::InLanguage english(gui::Language::English);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no song given"},
      {{"a.kov"}, "no output given"},
      {{"a.kov", "--bogus"}, "unknown option --bogus"},
      {{"a.kov", "-o", "a.doc"},
       "-o a.doc: the name must end in .mid, .wav, .flac, .ogg, .mp3, .opus, .kov, .html, .cho, "
       ".txt, .musicxml, .xml or .mxl"},
      {{"a.kov", "--split", "out", "-o", "a.mid"}, "one output at a time"},
      {{"a.kov", "-o", "a.kov", "--force"}, "--force: only with --split"},
      {{"a.kov", "-o", ".mid"}, "the name must end in"},
      {{"a.kov", "-o"}, "-o needs a value"},
      {{"a.kov", "--chart", "--transpose", "12"}, "from -11 to 11"},
      {{"a.kov", "--chart", "--transpose", "-12"}, "from -11 to 11"},
      {{"a.kov", "--chart", "--transpose", "2.5"}, "from -11 to 11"},
      {{"a.kov", "--chart", "--transpose", "x"}, "from -11 to 11"},
      {{"a.kov", "--chart", "--transpose"}, "--transpose needs a value"},
      {{"a.kov", "--chart", "--tsv"}, "one output at a time"},
      {{"a.kov", "--chart", "-o", "a.mid"}, "one output at a time"},
      {{"a.kov", "b.kov", "--chart"}, "one song at a time"},
      {{"a.kov", "--chart", "-x"}, "unknown option -x"},
      {{"a.kov", "--bogus=1", "--chart"}, "unknown option --bogus\n"},
      {{"a.kov", "--chart=yes"}, "--chart takes no value"},
      {{"a.kov", "--chart", "--transpose=12"}, "from -11 to 11"},
      {{"a.kov", "--chart", "--s"}, "ambiguous option --s (--split, --sharps, --soundfont)"},
      {{"a.kov", "--", "--chart"}, "one song at a time: a.kov, --chart"},
      {{"--chart", "--"}, "no song given"},
      {{"a.kov", "-o", "a.wav", "--bits", "20"}, "--bits 20: give 16, 24 or 32f"},
      {{"a.kov", "-o", "a.mp3", "--bits", "24"}, "--bits: only for a .wav or .flac output"},
      {{"a.kov", "--chart", "--bits", "16"}, "--bits: only for a .wav or .flac output"},
      {{"a.kov", "-o", "a.flac", "--bits", "32f"}, "--bits 32f: only a .wav holds float samples"},
      {{"a.kov", "-o", "a.ogg", "--quality", "11"}, "--quality 11: give a number from 0 to 10"},
      {{"a.kov", "-o", "a.ogg", "--quality", "5x"}, "--quality 5x: give a number from 0 to 10"},
      {{"a.kov", "-o", "a.flac", "--quality", "5"}, "--quality: only for an .ogg, .mp3 or .opus"},
      {{"a.kov", "-o", "a.wav", "--jobs", "0"}, "--jobs 0: give a number from 1 to 256"},
      {{"a.kov", "--chart", "--jobs", "2"}, "--jobs: only for an audio output"},
      {{"a.kov", "-o", "a.wav", "--loudness", "-4"}, "--loudness -4: give LUFS from -60 to -5"},
      {{"a.kov", "-o", "a.wav", "--loudness", "loud"}, "--loudness loud: give LUFS"},
      {{"a.kov", "-o", "a.mid", "--loudness", "off"}, "--loudness: only for an audio output"},
      {{"a.kov", "-o", "a.mid", "--from", "0"}, "--from 0: give a bar from 1 to 72"},
      {{"a.kov", "-o", "a.mid", "--to", "73"}, "--to 73: give a bar from 1 to 72"},
      {{"a.kov", "-o", "a.mid", "--to", "8x"}, "--to 8x: give a bar from 1 to 72"},
      {{"a.kov", "-o", "a.mid", "--from", "17", "--to", "8"}, "--from 17 comes after --to 8"},
      {{"a.kov", "-o", "a.mid", "--choruses", "100"}, "a number of choruses from 1 to 99"},
      {{"a.kov", "-o", "a.mid", "--choruses", "0"}, "a number of choruses from 1 to 99"},
      {{"a.kov", "-o", "a.mid", "--tempo", "49"}, "--tempo 49: give beats per minute from 50"},
      {{"a.kov", "-o", "a.mid", "--tempo", "120.5"}, "beats per minute from 50 to 300"},
      {{"a.kov", "-o", "a.mid", "--tempo-step", "-1"}, "a number of tempo rows from 0 to 45"},
      {{"a.kov", "-o", "a.wav", "--count-in", "3"}, "--count-in 3: give a number of bars from 0"},
      {{"a.kov", "-o", "a.mid", "--key-step", "12"}, "--key-step 12: give semitones from -11"},
      {{"a.kov", "-o", "a.mid", "--key-step", "fourth"}, "from -11 to 11 or random"},
      {{"a.kov", "-o", "a.mid", "--key-seed", "-1"}, "--key-seed -1: give a number from 0"},
      {{"a.kov", "-o", "a.mid", "--tempo-top", "301"}, "--tempo-top 301: give beats per minute"},
      {{"a.kov", "-o", "a.mid", "--loop", "8-5"}, "--loop 8-5: give bars from 1 to 72 as FROM-TO"},
      {{"a.kov", "-o", "a.mid", "--loop", "5"}, "--loop 5: give bars from 1 to 72 as FROM-TO"},
      {{"a.kov", "-o", "a.mid", "--loop", "0-4"}, "--loop 0-4: give bars"},
      {{"a.kov", "-o", "a.mid", "--loop", "5-8", "--from", "5"}, "--loop: not with --from or --to"},
      {{"a.kov", "--chart", "--key-step", "5"}, "use them with -o OUT.mid or an audio output"},
      {{"a.kov", "--chart", "--choruses", "8"}, "use them with -o OUT.mid or an audio output"},
      {{"a.kov", "-o", "a.kov", "--count-in", "0"}, "use them with -o OUT.mid or an audio output"},
      {{"a.kov", "--chart", "--view", "Bbb"}, "--view Bbb: give Bb, Eb or F"},
      {{"a.kov", "--tsv", "--view", "bb"}, "--view bb: give Bb, Eb or F"},
      {{"a.kov", "--chart", "--view"}, "--view needs a value"},
      {{"a.kov", "-o", "a.mid", "--view", "Bb"}, "--view: only for charts"},
      {{"a.kov", "-o", "a.wav", "--view", "F"}, "--view: only for charts"},
      {{"a.kov", "-o", "a.kov", "--view", "Eb"}, "--view: only for charts"},
      {{"a.kov", "--split", "dir", "--view", "Eb"}, "--view: only for charts"},
  };
  test::LeftOutFormats leftOut;
  for (const Case& c : cases) {
    if (leftOut.skip(c.args)) continue;
    std::ostringstream out, err;
    EXPECT_EQ(kovRenderMain(c.args, out, err), kExitUsage) << c.message;
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str().rfind("kov-render: ", 0), 0u) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("\nUsage: kov-render"), std::string::npos);
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"a.kov", "--chart", "-h"}, {"--bogus", "--help"}, {"-h", "-o"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(kovRenderMain(args, out, err), 0);
    EXPECT_EQ(out.str().rfind("Usage: kov-render SONG -o", 0), 0u);
    EXPECT_EQ(err.str(), "");
  }
  if (leftOut.any()) GTEST_SKIP() << leftOut.reason();
}

TEST(KovRenderArguments, TakesTheUsualSpellingsOfAnOption) {
  struct Case {
    std::vector<std::string> args;
    std::string song;
    OutputKind output;
    std::string outPath;
    int transpose;
    std::string patterns;
  };
  const Case cases[] = {
      {{"a.kov", "-o", "b.mid", "--transpose", "2"},
       "a.kov",
       OutputKind::kMidi,
       "b.mid",
       2,
       "rhythmp"},
      {{"-ob.wav", "--transpose=-3", "a.kov"}, "a.kov", OutputKind::kAudio, "b.wav", -3, "rhythmp"},
      {{"--tsv", "--patterns=my bank", "--tr", "+1", "a.kov"},
       "a.kov",
       OutputKind::kTsv,
       "",
       1,
       "my bank"},
      {{"--chart", "--", "-a.kov"}, "-a.kov", OutputKind::kChart, "", 0, "rhythmp"},
      {{"--chart", "-"}, "-", OutputKind::kChart, "", 0, "rhythmp"},
  };
  for (const Case& c : cases) {
    const ParsedArguments parsed = parseArguments(c.args);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.options.songPath, c.song);
    EXPECT_EQ(parsed.options.output, c.output);
    EXPECT_EQ(parsed.options.outPath, c.outPath);
    EXPECT_EQ(parsed.options.transpose, c.transpose);
    EXPECT_EQ(parsed.options.patternsPath, c.patterns);
  }
}

TEST(KovRenderArguments, UsageListsEveryOptionInItsColumn) {
  const test::InLanguage english(gui::Language::English);
  const std::string usage = usageText();
  EXPECT_NE(usage.find("\n  --transpose N     move the song by N semitones, -11..11\n"),
            std::string::npos);
  EXPECT_NE(usage.find("(default: KOV_SOUNDFONT,\n                    else the usual"),
            std::string::npos);
  EXPECT_TRUE(usage.ends_with("\n  -h                print this help\n"));
}

// The program itself ---------------------------------------------------------

int runProgram(const std::string& folder, const std::string& args) {
  const std::string command =
      "cd '" + folder + "' && KOV_LANG=ja '" KOV_RENDER_EXE "' " + args + " >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KovRenderProgram, ReadsRhythmpInTheWorkingDirectoryAndReportsFailure) {
  test::TempFolder dir;
  song::Song s = smallSong();
  s.chart.cells[0] = chord(1);
  test::writeSong(dir, "song.kov", s);

  // No bank in the working folder: the file it looked for named, exit 1.
  EXPECT_EQ(runProgram(dir.path(), "song.kov -o out.mid"), 1);
  EXPECT_EQ(test::readFile(dir / "err.txt"),
            "kov-render: バッキングパターンファイル rhythmp を読めません: " +
                platform::describeError(platform::kFileNotFound) + " (53)\n");
  EXPECT_FALSE(test::fs::exists(dir / "out.mid"));

  test::writeBank(dir, "rhythmp", testBank());
  EXPECT_EQ(runProgram(dir.path(), "song.kov -o out.mid"), 0);
  EXPECT_EQ(test::readFile(dir / "err.txt"), "");
  EXPECT_EQ(test::readFile(dir / "out.mid").substr(0, 4), "MThd");

  EXPECT_EQ(runProgram(dir.path(), "song.kov --tsv"), 0);
  EXPECT_EQ(test::readFile(dir / "out.txt").substr(0, 8), "1\tC\t\t\t\n2");

  EXPECT_EQ(runProgram(dir.path(), "song.kov"), 2);
}

// A chart converts in a folder without a bank: the factory bank installed
// beside the program is used, and said once. Sound still needs the bank.
TEST(KovRenderProgram, AChartConvertsOnTheFactoryBankWhereTheFolderHasNone) {
  test::TempFolder dir;
  ASSERT_EQ(platform::writeFileAtomic(dir / "chart.cho",
                                      "{title: Chart}\n{start_of_grid}\n| C . . . | G7 . . . |\n"
                                      "{end_of_grid}\n"),
            platform::kOk);
  const std::string said = "作業フォルダにrhythmpがありません: KOVのファクトリーバンク";
  EXPECT_EQ(runProgram(dir.path(), "chart.cho -o song.kov"), 0);
  std::string err = test::readFile(dir / "err.txt");
  EXPECT_NE(err.find(said), std::string::npos) << err;
  EXPECT_EQ(err.find(said), err.rfind(said)) << err;
  song::Song loaded;
  ASSERT_TRUE(song::LoadSong(loaded, dir / "song.kov").ok());
  EXPECT_EQ(loaded.settings.title, "Chart");

  EXPECT_EQ(runProgram(dir.path(), "chart.cho --tsv"), 0);
  EXPECT_EQ(test::readFile(dir / "out.txt").substr(0, 8), "1\tC\t\t\t\n2");
  EXPECT_NE(test::readFile(dir / "err.txt").find(said), std::string::npos);

  // A bank named on the command line is that bank, found or not.
  EXPECT_EQ(runProgram(dir.path(), "chart.cho --tsv --patterns rhythmp"), 1);
  EXPECT_NE(test::readFile(dir / "err.txt").find("(53)"), std::string::npos);
  EXPECT_EQ(runProgram(dir.path(), "chart.cho -o out.mid"), 1);
  EXPECT_FALSE(test::fs::exists(dir / "out.mid"));
}

}  // namespace
}  // namespace kov::cli
