#include "charts/musicxml/musicxml_chord.h"

#include <gtest/gtest.h>

#include <set>

#include "charts/chord_name.h"
#include "harmony/chord_symbol.h"

namespace kov::charts {
namespace {

using harmony::ChordCell;
using T = XmlDegree::Type;

std::string symbolOf(const ChordCell& cell) {
  return harmony::ChordSymbol(cell, harmony::Notation{});
}

XmlChord chordOn(int root, std::string kind, std::vector<XmlDegree> degrees = {}) {
  XmlChord c;
  c.root = root;
  c.kind = std::move(kind);
  c.degrees = std::move(degrees);
  return c;
}

// Every kind value of the standard, rooted on D: the cell it becomes, shown
// as the chart shows it, and whether that cell sounds the chord exactly.
TEST(MusicXmlChord, EveryKindOfTheStandardHasANearestCell) {
  struct Case {
    const char* kind;
    const char* symbol;
    bool exact;
  } cases[] = {
      {"major", "D", true},
      {"minor", "Dm", true},
      {"augmented", "Daug", true},
      {"diminished", "Dm(-5)", true},  // the dim cell sounds the diminished seventh
      {"dominant", "D7", true},
      {"major-seventh", "DM7", true},
      {"minor-seventh", "Dm7", true},
      {"diminished-seventh", "Ddim", true},
      {"augmented-seventh", "D7(+5)", true},
      {"half-diminished", "Dm7(-5)", true},
      {"major-minor", "DmM7", true},
      {"major-sixth", "D6", true},
      {"minor-sixth", "Dm6", true},
      {"dominant-ninth", "D7(9)", true},
      {"major-ninth", "DM7(9)", true},
      {"minor-ninth", "Dm7(9)", true},
      {"dominant-11th", "D7(9)(11)", true},
      {"major-11th", "DM7(9)(11)", true},
      {"minor-11th", "Dm7(9)(11)", true},
      // A 13 sounds no eleventh.
      {"dominant-13th", "D7(9)(13)", true},
      {"major-13th", "DM7(9)(13)", true},
      {"minor-13th", "Dm7(9)(13)", true},
      {"suspended-second", "Dsus4(9)", false},
      {"suspended-fourth", "Dsus4", true},
      {"Neapolitan", "D", true},
      {"Italian", "D7", false},
      {"French", "D7(-5)", true},
      {"German", "D7", true},
      {"pedal", "D", false},
      {"power", "D", false},
      {"Tristan", "Dm7(-5)", true},
      {"other", "D", false},
  };
  std::set<std::string> covered;
  for (const Case& c : cases) {
    const CellFromXml got = cellFromXmlChord(chordOn(2, c.kind));
    EXPECT_EQ(symbolOf(got.cell), c.symbol) << c.kind;
    EXPECT_EQ(got.exact, c.exact) << c.kind;
    EXPECT_FALSE(got.noChord) << c.kind;
    covered.insert(c.kind);
  }
  const CellFromXml none = cellFromXmlChord(chordOn(2, "none"));
  EXPECT_TRUE(none.noChord);
  EXPECT_TRUE(none.cell.empty());
  covered.insert("none");
  for (const std::string& kind : xmlKindValues()) EXPECT_TRUE(covered.count(kind)) << kind;
}

TEST(MusicXmlChord, DegreesAddAlterAndSubtract) {
  struct Case {
    const char* kind;
    std::vector<XmlDegree> degrees;
    const char* symbol;
    bool exact;
  } cases[] = {
      {"dominant", {{9, -1, T::Add}}, "C7(-9)", true},
      {"dominant", {{9, 1, T::Add}, {13, -1, T::Add}}, "C7(+9)(-13)", true},
      {"dominant", {{5, 1, T::Alter}}, "C7(+5)", true},
      {"dominant", {{11, 1, T::Add}}, "C7(+11)", true},
      {"major", {{9, 0, T::Add}}, "C(9)", true},
      {"major", {{2, 0, T::Add}}, "C(9)", true},
      {"major-sixth", {{9, 0, T::Add}}, "C6(9)", true},
      {"minor", {{4, 0, T::Add}}, "Cm(11)", true},
      {"suspended-fourth", {{7, 0, T::Add}}, "C7sus4", true},
      {"suspended-fourth", {{7, 1, T::Add}}, "CM7sus4", true},
      {"minor-seventh", {{5, -1, T::Alter}}, "Cm7(-5)", true},
      {"diminished", {{9, 0, T::Add}}, "Cm(9)(-5)", true},
      {"diminished", {{7, 0, T::Add}}, "Cm7(-5)", true},
      {"dominant-13th", {{11, 0, T::Subtract}}, "C7(9)(13)", true},
      {"dominant-13th", {{11, 0, T::Add}}, "C7(9)(11)(13)", true},
      {"minor-13th", {{11, 0, T::Add}}, "Cm7(9)(11)(13)", true},
      {"dominant-13th", {{11, 1, T::Add}}, "C7(9)(+11)(13)", true},
      {"diminished", {{7, -1, T::Add}}, "Cdim", true},
      {"dominant", {{6, 0, T::Add}}, "C7(13)", true},
      {"minor", {{6, -1, T::Add}}, "Cm(-13)", true},
      {"major", {{3, -1, T::Alter}}, "Cm", true},
      // An alteration of a step the kind lacks adds it.
      {"major", {{9, 1, T::Alter}}, "C(+9)", true},
      // What the cell cannot hold is sounded the nearest way, and said.
      {"dominant", {{5, 0, T::Subtract}}, "C7", false},
      {"major", {{3, 0, T::Subtract}}, "C", false},
      {"dominant", {{7, 2, T::Alter}}, "CM7", false},
      {"major", {{10, 0, T::Add}}, "C", false},
  };
  for (const Case& c : cases) {
    const CellFromXml got = cellFromXmlChord(chordOn(0, c.kind, c.degrees));
    EXPECT_EQ(symbolOf(got.cell), c.symbol) << c.kind << " " << c.degrees.size();
    EXPECT_EQ(got.exact, c.exact) << c.symbol;
  }
}

TEST(MusicXmlChord, BassAndInversion) {
  XmlChord c = chordOn(7, "dominant");
  c.bass = 11;
  EXPECT_EQ(symbolOf(cellFromXmlChord(c).cell), "G7/B");
  c.bass = 7;  // a bass equal to the root is kept: it sounds an octave below
  EXPECT_EQ(cellFromXmlChord(c).cell.bass, 8);
  c.bass = -1;
  for (auto [inversion, symbol] : {std::pair{1, "G7/B"}, {2, "G7/D"}, {3, "G7/F"}}) {
    c.inversion = inversion;
    EXPECT_EQ(symbolOf(cellFromXmlChord(c).cell), symbol);
  }
  XmlChord sus = chordOn(0, "suspended-fourth");
  sus.inversion = 1;
  EXPECT_EQ(symbolOf(cellFromXmlChord(sus).cell), "Csus4/F");
  XmlChord noRoot = chordOn(-1, "major");
  EXPECT_FALSE(cellFromXmlChord(noRoot).exact);
  EXPECT_TRUE(cellFromXmlChord(noRoot).cell.empty());
}

TEST(MusicXmlChord, UnknownKindIsFlagged) {
  const CellFromXml got = cellFromXmlChord(chordOn(0, "dominant-seventh-ish"));
  EXPECT_TRUE(got.unknownKind);
  EXPECT_EQ(symbolOf(got.cell), "C");
}

// Every quality the entry panel can make is written as a kind with degrees
// that reads back to the same cell, and its text is the chart's spelling.
TEST(MusicXmlChord, EveryEntryPanelCellSurvivesTheTrip) {
  int cells = 0;
  for (uint8_t third = 0; third < 5; ++third) {
    for (uint8_t fifth = 0; fifth < 3; ++fifth) {
      for (uint8_t seventh = 0; seventh < 4; ++seventh) {
        for (uint8_t ninth = 0; ninth < 4; ++ninth) {
          for (uint8_t eleventh = 0; eleventh < 3; ++eleventh) {
            for (uint8_t thirteenth = 0; thirteenth < 3; ++thirteenth) {
              const ChordCell cell{3, third, fifth, seventh, ninth, eleventh, thirteenth, 0};
              const XmlQuality q = xmlQualityOf(cell);
              XmlChord chord = chordOn(2, q.kind, q.degrees);
              const CellFromXml back = cellFromXmlChord(chord);
              ASSERT_EQ(back.cell, canonicalCell(cell)) << symbolOf(cell) << " as " << q.kind;
              ASSERT_TRUE(back.exact) << symbolOf(cell);
              ASSERT_EQ("D" + q.text, symbolOf(cell));
              ++cells;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(cells, 5 * 3 * 4 * 4 * 3 * 3);
}

TEST(MusicXmlChord, WriterUsesTheStackedKinds) {
  // C13 is the 13th kind; the eleventh goes beside it as a degree.
  EXPECT_EQ(xmlQualityOf({1, 0, 0, 1, 1, 0, 1, 0}).kind, "dominant-13th");
  EXPECT_TRUE(xmlQualityOf({1, 0, 0, 1, 1, 0, 1, 0}).degrees.empty());
  EXPECT_EQ(xmlQualityOf({1, 1, 0, 1, 1, 0, 0, 0}).kind, "minor-ninth");
  EXPECT_EQ(xmlQualityOf({1, 0, 0, 2, 1, 1, 0, 0}).kind, "major-11th");
  const XmlQuality q = xmlQualityOf({1, 0, 0, 1, 1, 1, 1, 0});  // C7(9)(11)(13)
  EXPECT_EQ(q.kind, "dominant-13th");
  ASSERT_EQ(q.degrees.size(), 1u);
  EXPECT_EQ(q.degrees[0], (XmlDegree{11, 0, T::Add}));
  // The dim cell is written as the chord it sounds, the triad as the triad.
  EXPECT_EQ(xmlQualityOf({1, 3, 0, 0, 0, 0, 0, 0}).kind, "diminished-seventh");
  EXPECT_EQ(xmlQualityOf({1, 1, 1, 0, 0, 0, 0, 0}).kind, "diminished");
}

TEST(MusicXmlChord, DescriptionForWarnings) {
  XmlChord c = chordOn(10, "dominant", {{9, -1, T::Add}, {5, 0, T::Subtract}});
  c.kindText = "7";
  c.bass = 5;
  EXPECT_EQ(describeXmlChord(c), "Bb7(add b9)(no 5)/F");
  EXPECT_EQ(describeXmlChord(chordOn(0, "power")), "C5");
  EXPECT_EQ(describeXmlChord(chordOn(0, "Tristan")), "C(Tristan)");
  EXPECT_EQ(describeXmlChord(chordOn(0, "odd")), "C(odd)");
}

}  // namespace
}  // namespace kov::charts
