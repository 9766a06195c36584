#include "charts/chord_name.h"

#include <gtest/gtest.h>

#include "harmony/chord_symbol.h"

namespace kov::charts {
namespace {

using harmony::ChordCell;

struct Spelling {
  const char* text;
  const char* symbol;  // what the chart shows for the cell it becomes
  bool exact;
};

std::string symbolOf(const ParsedChord& parsed) {
  harmony::Notation notation;
  notation.relative = parsed.roman;
  return harmony::ChordSymbol(parsed.cell, notation);
}

TEST(ChordNameTest, ReadsTheSpellingsInUse) {
  const Spelling table[] = {
      {"C", "C", true},
      {"Cm", "Cm", true},
      {"C-", "Cm", true},
      {"Cmin", "Cm", true},
      {"Cmaj7", "CM7", true},
      {"CM7", "CM7", true},
      {"C^7", "CM7", true},
      {"C^", "CM7", true},
      {"CΔ7", "CM7", true},
      {"CΔ", "CM7", true},
      {"CM", "C", true},
      {"C7", "C7", true},
      {"C6", "C6", true},
      {"C69", "C6(9)", true},
      {"C6/9", "C6(9)", true},
      {"Cm6", "Cm6", true},
      {"Cm7", "Cm7", true},
      {"C-7", "Cm7", true},
      {"Cmi7", "Cm7", true},
      {"Cm7b5", "Cm7(-5)", true},
      {"Cø", "Cm7(-5)", true},
      {"Cø7", "Cm7(-5)", true},
      {"Ch7", "Cm7(-5)", true},
      // The dim cell sounds the diminished seventh; the triad is the minor
      // third with a flat fifth, and so with a major seventh over it.
      {"Cdim", "Cm(-5)", true},
      {"Co", "Cm(-5)", true},
      {"C°", "Cm(-5)", true},
      {"Cdim7", "Cdim", true},
      {"Co7", "Cdim", true},
      {"C°7", "Cdim", true},
      {"Cdim(maj7)", "CmM7(-5)", true},
      {"Caug7", "C7(+5)", true},
      {"C+7", "C7(+5)", true},
      {"C7(+5)", "C7(+5)", true},
      {"C+", "Caug", true},
      {"Caug", "Caug", true},
      {"C7#5", "C7(+5)", true},
      {"C7+5", "C7(+5)", true},
      {"C7b9", "C7(-9)", true},
      {"C7#9", "C7(+9)", true},
      {"C9", "C7(9)", true},
      {"Cm9", "Cm7(9)", true},
      {"Cmaj9", "CM7(9)", true},
      {"C11", "C7(9)(11)", true},
      {"C7#11", "C7(+11)", true},
      {"C13", "C7(9)(13)", true},
      {"C7b13", "C7(-13)", true},
      {"C7alt", "C7(+9)(-13)", false},
      {"Csus", "Csus4", true},
      {"Csus4", "Csus4", true},
      {"C7sus4", "C7sus4", true},
      {"C7sus", "C7sus4", true},
      {"C9sus4", "C7sus4(9)", true},
      {"Cadd9", "C(9)", true},
      {"C/E", "C/E", true},
      {"C7/Bb", "C7/Bb", true},
      {"CmM7", "CmM7", true},
      {"Cm(maj7)", "CmM7", true},
      {"C-^7", "CmM7", true},
      {"C7(b9,#11)", "C7(-9)(+11)", true},
      {"C9#11", "C7(9)(+11)", true},
      {"C13b9", "C7(-9)(13)", true},  // the flat ninth replaces the ninth 13 brings
      {"C7b9#9", "C7(-9)", false},    // one ninth to a cell
      // The program's own symbols.
      {"Cm7(9)/G", "Cm7(9)/G", true},
      {"G7(+9)(+11)(-13)(+5)", "G7(+9)(+11)(-13)(+5)", true},
      {"F7sus4", "F7sus4", true},
      {"CM7sus4", "CM7sus4", true},
      {"C6sus4", "C6sus4", true},
      {"C6(9)/E", "C6(9)/E", true},
      {"C(-5)", "C(-5)", true},
      // Accidentals of roots and basses.
      {"F#m7", "Gbm7", true},
      {"F♯m7", "Gbm7", true},
      {"B♭7", "Bb7", true},
      {"Db/F♯", "Db/Gb", true},
      {"Cb", "B", true},
      {"E#", "F", true},
      // Chords with no cell of their own.
      {"Csus2", "Csus4(9)", false},
      {"C5", "C", false},
      {"C7susadd3", "C7sus4", false},
      {"C7(no3)", "C7", false},
      {"Cmomit5", "Cm", false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.text);
    auto parsed = parseChordName(row.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_FALSE(parsed->roman);
    EXPECT_EQ(symbolOf(*parsed), row.symbol);
    EXPECT_EQ(parsed->approximation.empty(), row.exact) << parsed->approximation;
  }
}

TEST(ChordNameTest, ReadsDegrees) {
  // An upper-case numeral is major, a lower-case one minor, each of the seven.
  const Spelling table[] = {
      {"IIm7", "Ⅱm7", true},      {"V7", "Ⅴ7", true},       {"IM7", "ⅠM7", true},
      {"bVII7", "Ⅶb7", true},     {"ii7", "Ⅱm7", true},     {"vii°", "Ⅶm(-5)", true},
      {"#IVø", "Ⅴbm7(-5)", true}, {"Ⅱm7/Ⅴ", "Ⅱm7/Ⅴ", true}, {"Ⅶb7", "Ⅶb7", true},
      {"IV/V", "Ⅳ/Ⅴ", true},      {"VII7", "Ⅶ7", true},     {"vii7", "Ⅶm7", true},
      {"vi", "Ⅵm", true},         {"v7", "Ⅴm7", true},      {"iv", "Ⅳm", true},
      {"iii7", "Ⅲm7", true},      {"i", "Ⅰm", true},        {"bvii", "Ⅶbm", true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.text);
    auto parsed = parseChordName(row.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->roman);
    EXPECT_EQ(symbolOf(*parsed), row.symbol);
  }
}

TEST(ChordNameTest, RefusesWhatIsNoChord) {
  for (const char* text : {"", " ", "H7", "X", "c", "C7zz", "Cm7//", "C/H", "IIm7/G", "C/", "C713",
                           "N.C.", "%", "C(b"}) {
    EXPECT_FALSE(parseChordName(text).has_value()) << text;
  }
}

TEST(ChordNameTest, BassEqualToTheRootIsKept) {
  auto parsed = parseChordName("C/C");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->cell.bass, 1);
  ChordCell cell{1, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(chordName(cell, ChordSpelling::Symbol), "C/C");
  EXPECT_EQ(chordName(cell, ChordSpelling::IReal), "C/C");
}

TEST(ChordNameTest, IRealSpelling) {
  struct Row {
    ChordCell cell;
    const char* text;
  };
  const Row table[] = {
      {{1, 1, 0, 1, 0, 0, 0, 0}, "C-7"},       {{1, 0, 0, 2, 0, 0, 0, 0}, "C^7"},
      {{1, 1, 1, 1, 0, 0, 0, 0}, "Ch7"},       {{1, 3, 0, 0, 0, 0, 0, 0}, "Co7"},
      {{1, 1, 1, 0, 0, 0, 0, 0}, "Co"},        {{1, 4, 0, 0, 0, 0, 0, 0}, "C+"},
      {{1, 2, 0, 1, 0, 0, 0, 0}, "C7sus"},     {{1, 0, 0, 1, 2, 2, 0, 0}, "C7b9#11"},
      {{1, 0, 0, 3, 1, 0, 0, 0}, "C69"},       {{1, 0, 0, 1, 1, 0, 1, 0}, "C13"},
      {{1, 1, 0, 1, 1, 1, 0, 0}, "C-11"},      {{1, 0, 1, 0, 0, 0, 0, 0}, "Caddb5"},
      {{11, 0, 0, 0, 1, 0, 0, 3}, "Bbadd9/D"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(chordName(row.cell, ChordSpelling::IReal), row.text);
  }
  // Degrees are named in the key.
  EXPECT_EQ(chordName({3, 1, 0, 1, 0, 0, 0, 8}, ChordSpelling::IReal, true, 2), "E-7/A");
}

// The qualities an iReal Pro chart offers, each read; only those the cell
// cannot sound as written say what they became.
TEST(ChordNameTest, ReadsEveryQualityOfTheIRealCharts) {
  const char* exact[] = {
      "2",    "add9",  "+",      "o",      "h",      "sus",     "^",     "-",      "^7",    "-7",
      "7",    "7sus",  "h7",     "o7",     "^9",     "^13",     "6",     "69",     "^7#11", "^9#11",
      "^7#5", "-6",    "-69",    "-^7",    "-^9",    "-9",      "-11",   "-7b5",   "h9",    "-b6",
      "-#5",  "9",     "7b9",    "7#9",    "7#11",   "7b5",     "7#5",   "9#11",   "9b5",   "9#5",
      "7b13", "7#9#5", "7#9b5",  "7#9#11", "7b9#11", "7b9b5",   "7b9#5", "7b9b13", "13",    "13#11",
      "13b9", "13#9",  "7b9sus", "9sus",   "13sus",  "7b13sus", "11"};
  for (const char* quality : exact) {
    const std::string name = std::string("C") + quality;
    auto parsed = parseChordName(name);
    ASSERT_TRUE(parsed.has_value()) << name;
    EXPECT_TRUE(parsed->approximation.empty()) << name << ": " << parsed->approximation;
  }
  for (const char* quality : {"5", "7alt", "7b9#9", "7susadd3"}) {
    const std::string name = std::string("C") + quality;
    auto parsed = parseChordName(name);
    ASSERT_TRUE(parsed.has_value()) << name;
    EXPECT_FALSE(parsed->approximation.empty()) << name;
  }
}

// Every cell the entry panel can make comes back from its name in both
// spellings, as letters and, in the chart's own spelling, as degrees.
TEST(ChordNameTest, EveryEntryCellSurvivesItsName) {
  for (uint8_t root = 1; root <= 12; ++root) {
    for (uint8_t third = 0; third <= 4; ++third) {
      for (uint8_t fifth = 0; fifth <= 2; ++fifth) {
        for (uint8_t seventh = 0; seventh <= 3; ++seventh) {
          for (uint8_t ninth = 0; ninth <= 3; ++ninth) {
            for (uint8_t eleventh = 0; eleventh <= 2; ++eleventh) {
              for (uint8_t thirteenth = 0; thirteenth <= 2; ++thirteenth) {
                // Every bass for one root; the none, the root and one other elsewhere.
                for (uint8_t bass = 0; bass <= 12; ++bass) {
                  if (root != 1 && bass != 0 && bass != root && bass != (root % 12) + 1) continue;
                  const ChordCell cell{root,  third,    fifth,      seventh,
                                       ninth, eleventh, thirteenth, bass};
                  for (auto spelling : {ChordSpelling::Symbol, ChordSpelling::IReal}) {
                    const std::string name = chordName(cell, spelling);
                    auto parsed = parseChordName(name);
                    ASSERT_TRUE(parsed.has_value()) << name;
                    ASSERT_EQ(canonicalCell(parsed->cell), canonicalCell(cell)) << name;
                    ASSERT_TRUE(parsed->approximation.empty()) << name;
                  }
                  const std::string roman = chordName(cell, ChordSpelling::Symbol, true);
                  auto parsed = parseChordName(roman);
                  ASSERT_TRUE(parsed.has_value()) << roman;
                  ASSERT_TRUE(parsed->roman) << roman;
                  ASSERT_EQ(canonicalCell(parsed->cell), canonicalCell(cell)) << roman;
                }
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kov::charts
