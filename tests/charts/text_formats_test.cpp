#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "chart_test_support.h"
#include "charts/chart_formats.h"
#include "charts/chart_import.h"
#include "charts/chord_name.h"
#include "charts/chordpro.h"
#include "charts/fitter.h"
#include "charts/plain_text.h"
#include "charts/song_style.h"

namespace kov::charts {
namespace {

using test::allWarnings;
using test::chartText;
using test::hasWarning;

TEST(ChordProTest, GridSectionsGoBeatForBeat) {
  const std::string file =
      "{title: Grid Song}\n"
      "{subtitle: Somebody}\n"
      "{key: Eb}\n"
      "{tempo: 95}\n"
      "{time: 4/4}\n"
      "{meta: style Ballad}\n"
      "{start_of_grid label=\"Intro\"}\n"
      "| Eb . . . | Cm7 . . . | Fm7 . Bb7 . | % |\n"
      "{end_of_grid}\n"
      "{start_of_grid: 1+4x2+4}\n"
      "|: EbM7 . / . | Ab7 . . Gm7 :| x3\n"
      "|| Fm7 . Bb7 . | Eb . . . |.\n"
      "{end_of_grid}\n";
  const auto read = readChordPro(file);
  ASSERT_TRUE(read.ok()) << read.error;
  const LeadSheet& sheet = read.songs.at(0);
  EXPECT_EQ(sheet.title, "Grid Song");
  EXPECT_EQ(sheet.composer, "Somebody");
  EXPECT_EQ(sheet.key, 3);
  EXPECT_EQ(sheet.tempo, 95);
  EXPECT_EQ(sheet.style, "Ballad");
  ASSERT_EQ(sheet.bars.size(), 8u);
  EXPECT_EQ(sheet.bars[0].sectionKind, SectionKind::Intro);
  auto fit = fitLeadSheet(sheet);
  ASSERT_TRUE(fit.ok());
  EXPECT_TRUE(fit.warnings.empty()) << allWarnings(fit.warnings);
  EXPECT_EQ(chartText(fit.song, 12),
            "Eb . . . | Cm7 . . . | Fm7 . Bb7 . | Fm7 . Bb7 . | EbM7 . . . | Ab7 . . Gm7 | "
            "EbM7 . . . | Ab7 . . Gm7 | EbM7 . . . | Ab7 . . Gm7 | Fm7 . Bb7 . | Eb . . .");
  EXPECT_EQ(fit.song.settings.introBars, 4);
  EXPECT_EQ(fit.song.settings.pattern, 8);
}

TEST(ChordProTest, InlineChordsGiveAnOrderOfBars) {
  const std::string file =
      "{t: Sung}\n"
      "{sov}\n"
      "[Am]Words and [F]more words, [C]then [G]some\n"
      "{eov}\n"
      "{x_chords_per_bar: 2}\n"
      "{soc}\n"
      "[Dm]La la [E7]la [Am]la\n";
  const auto read = readChordPro(file);
  ASSERT_TRUE(read.ok()) << read.error;
  auto fit = fitLeadSheet(read.songs.at(0));
  EXPECT_EQ(chartText(fit.song, 6),
            "Am . . . | F . . . | C . . . | G . . . | Dm . E7 . | "
            "Am . . .");
  EXPECT_TRUE(hasWarning(read.warnings, "only their order"));
  EXPECT_EQ(read.songs[0].bars[4].section, "chorus");
}

// A chord is what stands between a "]" and the last "[" before it; a "["
// with no "]" after it holds none, and a line longer than the chart holds is
// read up to the chart's last bar.
TEST(ChordProTest, InlineChordsStandInTheirInnermostBrackets) {
  struct Row {
    std::string line;
    std::string bars;
  };
  const Row rows[] = {
      {"[[C]a [D]b", "C . . . | D . . ."},
      {"[C]a [ b [[[D]c [", "C . . . | D . . ."},
      {"[C] x ] y [D]", "C . . . | D . . ."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const auto read = readChordPro("{t: Brackets}\n" + row.line + "\n");
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(chartText(fitLeadSheet(read.songs.at(0)).song, 2), row.bars);
  }
  std::string line;
  for (int i = 0; i < 3000; ++i) line += i % 2 == 0 ? "[C]" : "[G7]";
  const auto read = readChordPro("{t: Long}\n" + line + "\n");
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.songs.at(0).bars.size(), 2048u);
  EXPECT_EQ(read.songs[0].bars[2047].chords.at(0).text, "G7");
  EXPECT_TRUE(hasWarning(read.warnings, "2048"));
}

// Other programs read the chords of a relative song only as ASCII numerals,
// and show a grid's label from the directive's text.
TEST(ChordProTest, WritesDegreesInAsciiAndTheSectionAsTheGridsText) {
  LeadSheet sheet;
  sheet.title = "Degrees";
  sheet.composer = "Somebody";
  sheet.key = 2;
  auto degree = [](const char* name, int at) {
    auto parsed = parseChordName(name);
    EXPECT_TRUE(parsed && parsed->roman) << name;
    return Chord{parsed->cell, at, name, true};
  };
  Bar first;
  first.section = "A";
  first.chords = {degree("Ⅱm7", 0), degree("Ⅴ7/Ⅱ", 24)};
  Bar second;
  second.section = "B";
  second.chords = {degree("Ⅶb7", 0), degree("Ⅳ#m7(-5)", 24)};
  sheet.bars = {first, second};
  Warnings warnings;
  const std::string text = writeChordPro(sheet, warnings);
  EXPECT_NE(text.find("| IIm7 . V7/II . |"), std::string::npos) << text;
  EXPECT_NE(text.find("bVII7 . bVm7(-5) ."), std::string::npos) << text;
  EXPECT_EQ(text.find("Ⅱ"), std::string::npos) << text;
  EXPECT_NE(text.find("{start_of_grid: A}"), std::string::npos) << text;
  EXPECT_NE(text.find("{start_of_grid: B}"), std::string::npos) << text;
  EXPECT_NE(text.find("{composer: Somebody}"), std::string::npos) << text;

  const ReadResult back = readChordPro(text);
  ASSERT_TRUE(back.ok()) << back.error;
  ASSERT_EQ(back.songs.at(0).bars.size(), 2u);
  EXPECT_EQ(back.songs[0].bars[1].section, "B");
  EXPECT_EQ(back.songs[0].composer, "Somebody");
  for (size_t b = 0; b < 2; ++b) {
    for (size_t c = 0; c < 2; ++c) {
      EXPECT_EQ(back.songs[0].bars[b].chords.at(c).cell, sheet.bars[b].chords[c].cell);
      EXPECT_TRUE(back.songs[0].bars[b].chords[c].roman);
    }
  }
}

TEST(ChordProTest, RefusesAFileWithoutChords) {
  const auto read = readChordPro("{title: Nothing}\nJust words.\n");
  EXPECT_FALSE(read.ok());
  EXPECT_TRUE(read.songs.empty());
}

// A bar of more cells than any meter has beats still spreads its chords as
// a short one does, and counts every chord, while it keeps no more than a
// few hundred cells.
TEST(PlainTextTest, ABarOfThousandsOfCellsSharesItsBeatsAsAShortOneDoes) {
  struct Row {
    std::string bar;
    std::string chords;
    std::string warning;  // "" for none
  };
  std::string dots, chords;
  for (int i = 0; i < 5000; ++i) dots += ". ";
  for (int i = 0; i < 5000; ++i) chords += i % 2 == 0 ? "D " : "E ";
  const Row rows[] = {
      {"| C " + dots + "G |", "C . G .", ""},
      {"| C " + dots + "G " + dots + "F |", "C . G F", ""},
      {"| C G " + chords + "|", "C G D E", "5002"},
      {"| " + dots + chords + "|", "D E D E", "5000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chords);
    const auto read = readPlainText("Title: Wide\n" + row.bar + "\n");
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(chartText(fitLeadSheet(read.songs.at(0)).song, 1), row.chords);
    EXPECT_EQ(hasWarning(read.warnings, row.warning), !row.warning.empty())
        << allWarnings(read.warnings);
  }
}

// A song says its first warnings and then how many more there were; each
// song of a playlist has its own count.
TEST(WarningsTest, ASongSaysItsFirstWarningsAndCountsTheRest) {
  Warnings warnings;
  for (int i = 0; i < 25; ++i) warnings.push_back({i + 1, "bad " + std::to_string(i), 1});
  for (int i = 0; i < 3; ++i) warnings.push_back({i + 1, "odd", 2});
  warnings.push_back({0, "", 1, 7});  // a count from elsewhere joins the song's own
  ASSERT_EQ(warnings.size(), kWarningsPerSong + 1 + 3);
  EXPECT_EQ(warnings[kWarningsPerSong - 1].text, "bad 19");
  EXPECT_EQ(warnings[kWarningsPerSong].more, 12u);
  EXPECT_EQ(warnings.back().text, "odd");
  Warnings copy;
  copy.append(warnings);
  EXPECT_EQ(copy, warnings);

  std::string bar = "| C ";
  for (int i = 0; i < 100000; ++i) bar += "Xq ";
  const auto read = readPlainText("Title: Bad\n" + bar + "|\n");
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.warnings.size(), kWarningsPerSong + 1);
  EXPECT_EQ(read.warnings.back().more, 100000 - kWarningsPerSong);
  EXPECT_NE(describe(read.warnings.back()).find(std::to_string(100000 - kWarningsPerSong)),
            std::string::npos);
}

// A text chart saved as UTF-16, either way round, reads as the same chart
// in UTF-8.
TEST(PlainTextTest, UtfSixteenWithItsMarkReadsAsTheSameChart) {
  const std::string text = "Title: Caf\u00e9 \U0001D11E\n| Dm7 G7 | C |\n";
  // The text's characters as UTF-16 units, from its UTF-8.
  std::u16string units;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t code = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
      code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (code >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(code);
    }
    i += n;
  }
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  for (const char16_t u : units) {
    little += static_cast<char>(u & 0xFF);
    little += static_cast<char>(u >> 8);
    big += static_cast<char>(u >> 8);
    big += static_cast<char>(u & 0xFF);
  }
  const ImportResult plain = importChart("song.txt", text);
  ASSERT_TRUE(plain.ok()) << plain.error;
  for (const std::string& bytes : {little, big}) {
    const ImportResult read = importChart("song.txt", bytes);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.songs.size(), 1u);
    EXPECT_EQ(read.songs[0].settings.title, "Caf\u00e9 \U0001D11E");
    EXPECT_EQ(chartText(read.songs[0], 2), chartText(plain.songs[0], 2));
  }
}

TEST(PlainTextTest, ReadsBarsSectionsAndHeaders) {
  const std::string file =
      "Two Five One\n"
      "Key: C\n"
      "Tempo: 132\n"
      "Style: Bossa Nova\n"
      "\n"
      "[A]\n"
      "| Dm7 G7 | C^7 . . . | Dm7 / G7 / | C6 |\n"
      "Ending:\n"
      "| Dm7 | G7 | C . . . | C6 |\n"
      "these words are not chords\n";
  const auto read = readPlainText(file);
  ASSERT_TRUE(read.ok()) << read.error;
  const LeadSheet& sheet = read.songs.at(0);
  EXPECT_EQ(sheet.title, "Two Five One");
  EXPECT_EQ(sheet.tempo, 132);
  auto fit = fitLeadSheet(sheet);
  EXPECT_EQ(chartText(fit.song, 8),
            "Dm7 . G7 . | CM7 . . . | Dm7 . G7 . | C6 . . . | "
            "Dm7 . . . | G7 . . . | C . . . | C6 . . .");
  EXPECT_EQ(fit.song.settings.endingBars, 0);  // 4 of 8 bars leave the body no row
  EXPECT_TRUE(hasWarning(fit.warnings, "ending of 4 bars"));
  EXPECT_EQ(fit.song.settings.pattern, 14);
  EXPECT_TRUE(hasWarning(read.warnings, "1 line is neither bars nor chords"));
}

TEST(PlainTextTest, ReadsMmaChordLines) {
  const std::string file =
      "// made by hand\n"
      "Tempo 100\n"
      "Groove Swing\n"
      "Time 3\n"
      "1 Cm / Dm\n"
      "2 G7 * 2\n"
      "3 z / Cm\n";
  const auto read = readPlainText(file);
  ASSERT_TRUE(read.ok()) << read.error;
  auto fit = fitLeadSheet(read.songs.at(0));
  EXPECT_EQ(chartText(fit.song, 4), "Cm . Dm . | G7 . . . | G7 . . . | . . Cm .");
  EXPECT_EQ(fit.song.settings.pattern, factory::kWaltz);
  EXPECT_TRUE(hasWarning(read.warnings, "N.C."));
  EXPECT_TRUE(hasWarning(fit.warnings, "style \"Swing\" does not play 3/4"));
}

TEST(PlainTextTest, AMeterTheTickGridCannotHoldIsNotTaken) {
  // 58 ninth notes would leave each beat no tick, and all chords on one.
  for (const char* meter : {"58/9", "7/3"}) {
    SCOPED_TRACE(meter);
    const auto read = readPlainText(std::string("Time: ") + meter + "\n| Dm7 G7 C6 F | C6 |\n");
    ASSERT_TRUE(read.ok()) << read.error;
    const LeadSheet& sheet = read.songs.at(0);
    EXPECT_EQ(sheet.time, (TimeSignature{4, 4}));
    ASSERT_EQ(sheet.bars.at(0).chords.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(sheet.bars[0].chords[i].at, 12 * static_cast<int>(i));
  }
}

// Each format refuses more than it takes before its reader parses a byte,
// and its reader gets the input up to that size.
TEST(ChartFormatsTest, EveryFormatRefusesMoreThanItsLimitWithOneMessage) {
  struct Case {
    ChartFormat format;
    size_t mib;
  };
  for (const Case& c : {Case{ChartFormat::IReal, 16}, Case{ChartFormat::ChordPro, 4},
                        Case{ChartFormat::PlainText, 4}, Case{ChartFormat::MusicXml, 16}}) {
    SCOPED_TRACE(formatName(c.format));
    EXPECT_LE(c.mib << 20, kChartMaxBytes);
    const ReadResult over = readChart(c.format, std::string((c.mib << 20) + 1, ' '));
    EXPECT_FALSE(over.ok());
    EXPECT_EQ(over.error,
              "the file is larger than " + std::to_string(c.mib) + " MiB, too large for a chart");
    const ReadResult at = readChart(c.format, std::string(c.mib << 20, ' '));
    EXPECT_FALSE(at.ok());  // blanks hold no chords
    EXPECT_EQ(at.error.find("larger than"), std::string::npos) << at.error;
  }
}

TEST(ChartFormatsTest, EveryExtensionOfARowNamesItsFormat) {
  for (const ChartFormatRow& row : chartFormats()) {
    SCOPED_TRACE(row.name);
    size_t named = 0;
    for (const std::string_view suffix : row.extensions) {
      if (suffix.empty()) continue;
      ++named;
      std::string upper = "Song" + std::string(suffix);
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(formatForPath("song" + std::string(suffix)), row.format) << suffix;
      EXPECT_EQ(formatForPath(upper), row.format) << upper;
      EXPECT_EQ(detectFormat("song" + std::string(suffix), "| C |"), row.format) << suffix;
    }
    EXPECT_GT(named, 0u);
    EXPECT_EQ(&chartFormat(row.format), &row);
  }
}

TEST(ChartFormatsTest, PicksTheReaderByContentThenByName) {
  EXPECT_EQ(detectFormat("x.txt", "see irealbook://A=B=C=D=n=[C Z"), ChartFormat::IReal);
  EXPECT_EQ(detectFormat("x.txt", "{title: A}\n"), ChartFormat::ChordPro);
  EXPECT_EQ(detectFormat("x.cho", "| C |"), ChartFormat::ChordPro);
  EXPECT_EQ(detectFormat("x", "<?xml version=\"1.0\"?>\n<score-partwise>"), ChartFormat::MusicXml);
  EXPECT_EQ(detectFormat("x.bin", std::string("PK\x03\x04", 4)), ChartFormat::MusicXml);
  EXPECT_EQ(detectFormat("chart", "| C | G |"), ChartFormat::PlainText);
  EXPECT_EQ(formatForPath("SONG.HTML"), ChartFormat::IReal);
  EXPECT_FALSE(formatForPath("song.kov").has_value());

  // Scores go through the MusicXML reader and writer, plain or zipped.
  LeadSheet score;
  score.title = "Score";
  score.bars.resize(4);
  score.bars[0].chords.push_back(Chord{{8, 0, 0, 1, 0, 0, 0, 0}, 24, "G7", false});
  for (const char* path : {"a.musicxml", "a.mxl"}) {
    const auto written = writeChart(path, {score});
    ASSERT_TRUE(written.ok()) << written.error;
    const auto read = readChart(detectFormat(path, written.bytes), written.bytes);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.songs.at(0).bars.size(), 4u);
    EXPECT_EQ(read.songs[0].title, "Score");
    ASSERT_EQ(read.songs[0].bars[0].chords.size(), 1u);
    EXPECT_EQ(read.songs[0].bars[0].chords[0].at, 24);
    EXPECT_EQ(read.songs[0].bars[0].chords[0].cell, score.bars[0].chords[0].cell);
  }

  LeadSheet one;
  one.bars.resize(1);
  EXPECT_FALSE(writeChart("a.cho", {one, one}).ok());
  EXPECT_TRUE(writeChart("a.html", {one, one}).ok());
  EXPECT_FALSE(writeChart("a.doc", {one}).ok());
}

}  // namespace
}  // namespace kov::charts
