#include "charts/fitter.h"

#include <gtest/gtest.h>

#include "charts/chord_name.h"
#include "charts/song_style.h"
#include "harmony/chord_symbol.h"
#include "song/tempo_table.h"

namespace kov::charts {
namespace {

Chord chord(const char* name, int at = 0) {
  auto parsed = parseChordName(name);
  EXPECT_TRUE(parsed.has_value()) << name;
  return Chord{parsed ? parsed->cell : harmony::ChordCell{}, at, name,
               parsed ? parsed->roman : false};
}

Bar bar(std::initializer_list<Chord> chords) {
  Bar b;
  b.chords = chords;
  return b;
}

// One bar per letter, its chord that letter's major chord.
std::vector<Bar> bars(std::string_view letters) {
  std::vector<Bar> out;
  for (char letter : letters) {
    const std::string name(1, letter);
    out.push_back(bar({chord(name.c_str())}));
  }
  return out;
}

std::string cellText(const song::Song& song, int cell) {
  const auto& c = song.chart.cells[static_cast<size_t>(cell)];
  if (c.empty()) return ".";
  harmony::Notation notation;
  notation.relative = song.settings.relative;
  return harmony::ChordSymbol(c, notation);
}

// The chart's bars 1..n as "C . . . | G . . .".
std::string chartText(const song::Song& song, int barCount) {
  std::string text;
  for (int b = 0; b < barCount; ++b) {
    if (b > 0) text += " | ";
    for (int beat = 0; beat < 4; ++beat) {
      if (beat > 0) text += " ";
      text += cellText(song, b * 4 + beat);
    }
  }
  return text;
}

// The first chord of each unrolled bar, as the letters the bars were made from.
std::string unrolled(const LeadSheet& sheet) {
  Warnings warnings;
  std::string text;
  for (int i : unrollBars(sheet, warnings)) text += sheet.bars[i].chords.front().text;
  return text;
}

bool hasWarning(const Warnings& warnings, std::string_view part) {
  for (const auto& w : warnings) {
    if (w.text.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(FitterTest, FourFourGoesBarForBarAndBeatForBeat) {
  LeadSheet sheet;
  sheet.title = "Autumn";
  sheet.key = 7;
  sheet.tempo = 140;
  sheet.style = "Bossa Nova";
  sheet.bars = {bar({chord("Am7"), chord("D7", 24)}), bar({chord("G^7")}),
                bar({chord("C", 0), chord("D", 12), chord("E", 24), chord("F#", 36)}), bar({})};
  auto fit = fitLeadSheet(sheet);
  ASSERT_TRUE(fit.ok()) << fit.error;
  EXPECT_TRUE(fit.warnings.empty()) << describe(fit.warnings.front());
  EXPECT_EQ(chartText(fit.song, 4), "Am7 . D7 . | GM7 . . . | C D E Gb | . . . .");
  const auto& s = fit.song.settings;
  EXPECT_EQ(s.title, "Autumn");
  EXPECT_EQ(s.key, 7);
  EXPECT_EQ(song::tempoOfRow(s.tempoIndex), 140);
  EXPECT_EQ(s.pattern, 14);
  EXPECT_EQ(s.endBar, 4);
  EXPECT_EQ(s.playTo, 4);
  EXPECT_EQ(s.introBars, 0);
  EXPECT_EQ(fit.song.filePath, "");
}

TEST(FitterTest, UnrollsTheForm) {
  struct Case {
    const char* name;
    LeadSheet sheet;
    const char* order;
  };
  std::vector<Case> cases;
  {  // |: A B :| C
    LeadSheet s;
    s.bars = bars("ABC");
    s.bars[0].repeatStart = true;
    s.bars[1].repeatEnd = 2;
    cases.push_back({"repeat", s, "ABABC"});
  }
  {  // A |: B :|x3 C, and a repeat sign without a start goes back to the top
    LeadSheet s;
    s.bars = bars("ABCD");
    s.bars[1].repeatStart = true;
    s.bars[1].repeatEnd = 3;
    s.bars[3].repeatEnd = 2;
    cases.push_back({"three times, then from after the repeat", s, "ABBBCDCD"});
  }
  {  // |: A B |1 C :|2 D |
    LeadSheet s;
    s.bars = bars("ABCD");
    s.bars[0].repeatStart = true;
    s.bars[2].endings = {1};
    s.bars[2].repeatEnd = 2;
    s.bars[3].endings = {2};
    cases.push_back({"two endings", s, "ABCABD"});
  }
  {  // |: A |1 B :|2 C :|3 D
    LeadSheet s;
    s.bars = bars("ABCD");
    s.bars[0].repeatStart = true;
    s.bars[1].endings = {1};
    s.bars[1].repeatEnd = 2;
    s.bars[2].endings = {2};
    s.bars[2].repeatEnd = 2;
    s.bars[3].endings = {3};
    cases.push_back({"three endings", s, "ABACAD"});
  }
  {  // A S B C(To Coda) D (D.S. al Coda) | Coda E
    LeadSheet s;
    s.bars = bars("ABCDE");
    s.bars[1].segno = true;
    s.bars[2].toCoda = true;
    s.bars[3].jump = Jump::DalSegno;
    s.bars[3].jumpTarget = JumpTarget::Coda;
    s.bars[4].coda = true;
    cases.push_back({"D.S. al Coda", s, "ABCDBCE"});
  }
  {  // A B(Fine) C (D.C. al Fine)
    LeadSheet s;
    s.bars = bars("ABC");
    s.bars[1].fine = true;
    s.bars[2].jump = Jump::DaCapo;
    s.bars[2].jumpTarget = JumpTarget::Fine;
    cases.push_back({"D.C. al Fine", s, "ABCAB"});
  }
  {  // |: A |1 B :|2 C | D (D.C.): after the jump no repeat, the last ending
    LeadSheet s;
    s.bars = bars("ABCD");
    s.bars[0].repeatStart = true;
    s.bars[1].endings = {1};
    s.bars[1].repeatEnd = 2;
    s.bars[2].endings = {2};
    s.bars[3].jump = Jump::DaCapo;
    cases.push_back({"D.C. takes no repeat", s, "ABACDACD"});
  }
  for (const auto& c : cases) {
    EXPECT_EQ(unrolled(c.sheet), c.order) << c.name;
  }
}

TEST(FitterTest, AFormWithoutEndStopsAtTheLimit) {
  LeadSheet sheet;
  sheet.bars = bars("AB");
  sheet.bars[0].repeatStart = true;
  sheet.bars[1].repeatEnd = 30000;
  Warnings warnings;
  EXPECT_EQ(unrollBars(sheet, warnings, 100).size(), 100u);
  auto fit = fitLeadSheet(sheet);
  ASSERT_TRUE(fit.ok());
  EXPECT_TRUE(hasWarning(fit.warnings, "the first 72 are kept"));
  EXPECT_EQ(fit.song.settings.endBar, 72);
}

TEST(FitterTest, MetersOfThreeSixAndTwelveFillOneBarEach) {
  struct Case {
    TimeSignature time;
    std::vector<int> at;  // chord positions in quarter ticks
    const char* chart;
    int pattern;
  };
  const Case cases[] = {
      {{3, 4}, {0, 12, 24}, "C D E .", factory::kWaltz},
      {{6, 8}, {0, 12, 18, 30}, "C D E F", factory::kSixEight},
      {{12, 8}, {0, 18, 36, 54}, "C D E F", factory::kSlowRock},
  };
  for (const auto& c : cases) {
    LeadSheet sheet;
    sheet.time = c.time;
    Bar b;
    const char* names[] = {"C", "D", "E", "F"};
    for (size_t i = 0; i < c.at.size(); ++i) b.chords.push_back(chord(names[i], c.at[i]));
    sheet.bars = {b, {}, {}, {}};
    auto fit = fitLeadSheet(sheet);
    ASSERT_TRUE(fit.ok()) << fit.error;
    EXPECT_TRUE(fit.warnings.empty()) << c.time.beats << "/" << c.time.beatType;
    EXPECT_EQ(chartText(fit.song, 1), c.chart) << c.time.beats << "/" << c.time.beatType;
    EXPECT_EQ(fit.song.settings.pattern, c.pattern);
    EXPECT_EQ(factoryCount(fit.song.settings.pattern) % 3, 0);
  }
}

TEST(FitterTest, TwoFourSongsPairTheirBarsAndALoneTwoFourBarIsHeld) {
  LeadSheet duple;
  duple.time = {2, 4};
  duple.bars = {bar({chord("C")}), bar({chord("D"), chord("E", 12)}), bar({chord("F")})};
  auto fit = fitLeadSheet(duple);
  ASSERT_TRUE(fit.ok());
  EXPECT_EQ(chartText(fit.song, 2), "C . D E | F . . .");
  EXPECT_TRUE(hasWarning(fit.warnings, "lone 2/4 bar"));

  LeadSheet common;
  common.bars = {bar({chord("C")}), bar({chord("G"), chord("F", 12)}), bar({chord("C")})};
  common.bars[1].time = TimeSignature{2, 4};
  common.bars[2].time = TimeSignature{4, 4};
  fit = fitLeadSheet(common);
  ASSERT_TRUE(fit.ok());
  EXPECT_EQ(chartText(fit.song, 3), "C . . . | G F . . | C . . .");
  ASSERT_EQ(fit.warnings.size(), 2u);  // the held bar, and END padded to the row
  EXPECT_EQ(fit.warnings[0].bar, 2);
  EXPECT_TRUE(hasWarning(fit.warnings, "takes a whole bar"));
}

// A meter change is said once a song for each thing it does, with its bars.
TEST(FitterTest, MeterChangesAreSaidOnceWithTheirBars) {
  LeadSheet sheet;
  sheet.bars = bars("CDEFGAB");
  for (size_t b : {1u, 3u, 4u}) sheet.bars[b].time = TimeSignature{3, 4};
  sheet.bars[2].time = TimeSignature{4, 4};
  sheet.bars[5].time = TimeSignature{12, 8};
  sheet.bars[6].time = TimeSignature{4, 4};
  const auto fit = fitLeadSheet(sheet);
  ASSERT_TRUE(fit.ok()) << fit.error;
  int held = 0, cut = 0;
  for (const Warning& w : fit.warnings) {
    if (w.text.find("takes a whole bar") != std::string::npos) {
      ++held;
      EXPECT_EQ(w.bar, 2);
      EXPECT_NE(w.text.find("(bar 2, 4, 5)"), std::string::npos) << w.text;
    }
    if (w.text.find("is cut to a bar of 4/4") != std::string::npos) {
      ++cut;
      EXPECT_EQ(w.bar, 6);
      EXPECT_EQ(w.text.find("(bar"), std::string::npos) << w.text;
    }
  }
  EXPECT_EQ(held, 1);
  EXPECT_EQ(cut, 1);
}

TEST(FitterTest, RefusesMetersTheChartHasNoBarsFor) {
  for (TimeSignature t : {TimeSignature{5, 4}, TimeSignature{6, 4}, TimeSignature{9, 8},
                          TimeSignature{7, 8}, TimeSignature{3, 5}}) {
    LeadSheet sheet;
    sheet.bars = bars("CC");
    sheet.bars[1].time = t;
    auto fit = fitLeadSheet(sheet);
    EXPECT_FALSE(fit.ok());
    EXPECT_NE(fit.error.find("bar 2: " + std::to_string(t.beats) + "/" +
                             std::to_string(t.beatType) + " cannot be played"),
              std::string::npos)
        << fit.error;
  }
}

TEST(FitterTest, IntroAndEndingSectionsBecomeMarkersWhenTheyAreWholeRows) {
  LeadSheet sheet;
  sheet.bars = bars("CCCCDDDDDDDDEEEE");
  sheet.bars[0].section = "Intro";
  sheet.bars[0].sectionKind = SectionKind::Intro;
  sheet.bars[4].section = "A";
  sheet.bars[12].section = "Ending";
  sheet.bars[12].sectionKind = SectionKind::Ending;
  auto fit = fitLeadSheet(sheet);
  ASSERT_TRUE(fit.ok());
  EXPECT_TRUE(fit.warnings.empty());
  EXPECT_EQ(fit.song.settings.endBar, 16);
  EXPECT_EQ(fit.song.settings.introBars, 4);
  EXPECT_EQ(fit.song.settings.endingBars, 4);

  // Two bars of intro are no row: they stay in the body, and it is said.
  sheet.bars[2].section = "A";
  sheet.bars[2].sectionKind = SectionKind::Plain;
  fit = fitLeadSheet(sheet);
  EXPECT_EQ(fit.song.settings.introBars, 0);
  EXPECT_TRUE(hasWarning(fit.warnings, "intro of 2 bars"));

  // An ending the body cannot keep a row beside is no marker either.
  LeadSheet shortSong;
  shortSong.bars = bars("CCCCEEEE");
  shortSong.bars[4].section = "Coda";
  shortSong.bars[4].sectionKind = SectionKind::Ending;
  fit = fitLeadSheet(shortSong);
  EXPECT_EQ(fit.song.settings.endingBars, 0);
  EXPECT_TRUE(hasWarning(fit.warnings, "ending of 4 bars"));
}

TEST(FitterTest, TempoSnapsToTheRowThatPlaysTheBarInTheSameTime) {
  LeadSheet sheet;
  sheet.bars = bars("C");
  sheet.tempo = 120;
  auto fit = fitLeadSheet(sheet);
  EXPECT_EQ(song::tempoOfRow(fit.song.settings.tempoIndex), 120);
  EXPECT_FALSE(hasWarning(fit.warnings, "tempo"));

  sheet.tempo = 123;
  fit = fitLeadSheet(sheet);
  EXPECT_EQ(song::tempoOfRow(fit.song.settings.tempoIndex), 125);
  EXPECT_TRUE(hasWarning(fit.warnings, "tempo 123 plays as tempo 125"));

  sheet.tempo = 400;
  fit = fitLeadSheet(sheet);
  EXPECT_EQ(song::tempoOfRow(fit.song.settings.tempoIndex), 300);

  // The patterns of three counts run their ticks faster: a 3/4 bar at
  // 120 quarters a minute is the row whose bar is 1.5 s long.
  sheet.time = {3, 4};
  sheet.tempo = 120;
  fit = fitLeadSheet(sheet);
  EXPECT_EQ(song::tempoOfRow(fit.song.settings.tempoIndex), 115);
  EXPECT_NEAR(quartersForRowTempo(115, 3, 3), 117.6, 0.1);
}

TEST(FitterTest, DegreesMakeARelativeSongAndMixedNamesAreSettledInTheKey) {
  LeadSheet sheet;
  sheet.key = 2;
  sheet.bars = {bar({chord("IIm7"), chord("V7", 24)}), bar({chord("IM7")})};
  auto fit = fitLeadSheet(sheet);
  EXPECT_TRUE(fit.song.settings.relative);
  EXPECT_EQ(chartText(fit.song, 2), "Ⅱm7 . Ⅴ7 . | ⅠM7 . . .");

  sheet.bars.push_back(bar({chord("G7")}));
  fit = fitLeadSheet(sheet);
  EXPECT_FALSE(fit.song.settings.relative);
  EXPECT_EQ(chartText(fit.song, 3), "Em7 . A7 . | DM7 . . . | G7 . . .");
  EXPECT_TRUE(hasWarning(fit.warnings, "mixes degrees"));
}

TEST(FitterTest, ChordsOffTheBeatAndCrowdedBarsAreReported) {
  LeadSheet sheet;
  sheet.bars = {bar({chord("C"), chord("F", 18), chord("G", 21)})};
  auto fit = fitLeadSheet(sheet);
  EXPECT_EQ(chartText(fit.song, 1), "C F . .");
  EXPECT_TRUE(hasWarning(fit.warnings, "F off the beat starts with beat 2"));
  EXPECT_TRUE(hasWarning(fit.warnings, "G dropped"));
  for (const auto& w : fit.warnings) EXPECT_TRUE(w.bar == 0 || w.bar == 1) << describe(w);
}

TEST(FitterTest, StylesPickFactoryPatterns) {
  struct Row {
    const char* style;
    int slot;
  };
  const Row table[] = {
      {"Medium Swing", 11}, {"Up Tempo Swing", 11}, {"Bossa Nova", 14}, {"Latin", 14},
      {"Ballad", 8},        {"Jazz Waltz", 12},     {"Rock Pop", 7},    {"Slow Rock", 10},
      {"Shuffle", 9},       {"Even 8ths", 4},       {"Funk", 5},        {"Pattern 23", 22}};
  for (const auto& row : table) EXPECT_EQ(patternForStyle(row.style), row.slot) << row.style;
  for (int slot = 0; slot < 40; ++slot) EXPECT_EQ(patternForStyle(styleForPattern(slot)), slot);
  EXPECT_EQ(patternForStyle("Klezmer"), -1);

  LeadSheet sheet;
  sheet.bars = bars("C");
  sheet.style = "Klezmer";
  auto fit = fitLeadSheet(sheet);
  EXPECT_TRUE(hasWarning(fit.warnings, "\"Klezmer\" has no matching pattern"));
  sheet.style = "Bossa Nova";
  sheet.time = {3, 4};
  fit = fitLeadSheet(sheet);
  EXPECT_EQ(fit.song.settings.pattern, factory::kWaltz);
  EXPECT_TRUE(hasWarning(fit.warnings, "does not play 3/4"));
}

}  // namespace
}  // namespace kov::charts
