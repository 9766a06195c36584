#include "harmony/chord_symbol.h"

#include <gtest/gtest.h>

using namespace kov::harmony;

namespace {
ChordCell cell(std::array<uint8_t, 8> b) {
  return ChordCell::fromBytes(b);
}
}  // namespace

TEST(ChordSymbol, Examples) {
  Notation flats;
  Notation sharps;
  sharps.sharps = true;
  struct Case {
    std::array<uint8_t, 8> bytes;
    Notation n;
    const char* symbol;
  } cases[] = {
      {{1, 0, 0, 0, 0, 0, 0, 0}, flats, "C"},
      {{1, 1, 0, 1, 1, 0, 0, 8}, flats, "Cm7(9)/G"},
      {{3, 1, 1, 1, 0, 0, 0, 0}, flats, "Dm7(-5)"},
      {{8, 0, 2, 1, 3, 2, 2, 0}, flats, "G7(+9)(+11)(-13)(+5)"},
      {{6, 2, 0, 1, 0, 0, 0, 0}, flats, "F7sus4"},
      {{11, 0, 0, 2, 0, 2, 0, 0}, flats, "BbM7(+11)"},
      {{11, 0, 0, 2, 0, 2, 0, 0}, sharps, "A#M7(+11)"},
      {{2, 3, 1, 1, 1, 0, 0, 0}, flats, "Dbdim"},
      {{1, 0, 0, 3, 1, 0, 0, 5}, flats, "C6(9)/E"},
      {{1, 0, 0, 0, 0, 0, 0, 1}, flats, "C"},
      {{3, 1, 0, 1, 0, 0, 0, 8}, {true, 2, false, true}, "Ⅱm7/Ⅴ"},
      {{3, 1, 0, 1, 0, 0, 0, 8}, {true, 2, false, false}, "Em7/A"},
      {{1, 0, 0, 0, 0, 0, 0, 5}, {true, 5, false, false}, "F/A"},
      {{8, 0, 0, 0, 0, 0, 0, 1}, flats, "G/C"},
      {{8, 0, 0, 0, 0, 0, 0, 1}, {true, 0, false, true}, "Ⅴ/Ⅰ"},
      {{1, 1, 0, 0, 0, 0, 0, 0}, flats, "Cm"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChordSymbol(cell(c.bytes), c.n), c.symbol);
}

TEST(ChordSymbol, QualityTable) {
  const char* expected[5][4] = {
      {"C", "C7", "CM7", "C6"},
      {"Cm", "Cm7", "CmM7", "Cm6"},
      {"Csus4", "C7sus4", "CM7sus4", "C6sus4"},
      {"Cdim", "Cdim", "Cdim", "Cdim"},
      {"Caug", "Caug", "Caug", "Caug"},
  };
  for (uint8_t t = 0; t < 5; ++t) {
    for (uint8_t s = 0; s < 4; ++s) {
      EXPECT_EQ(ChordSymbol(cell({1, t, 0, s, 0, 0, 0, 0}), {}), expected[t][s]);
    }
  }
}

TEST(ChordSymbol, DimAndAugIgnoreTensionsAndFifth) {
  for (uint8_t t : {3, 4}) {
    std::string base = t == 3 ? "Edim" : "Eaug";
    EXPECT_EQ(ChordSymbol(cell({5, t, 2, 2, 3, 2, 2, 0}), {}), base);
    EXPECT_EQ(ChordSymbol(cell({5, t, 1, 1, 1, 1, 1, 1}), {}), base + "/C");
  }
}

TEST(ChordSymbol, TensionOrderIsFixed) {
  EXPECT_EQ(ChordSymbol(cell({1, 1, 1, 1, 2, 1, 1, 0}), {}), "Cm7(-9)(11)(13)(-5)");
  EXPECT_EQ(ChordSymbol(cell({1, 2, 2, 0, 1, 0, 0, 0}), {}), "Csus4(9)(+5)");
}

TEST(ChordSymbol, AnyByteValuesGiveTextWithoutSpaces) {
  // Damaged files may hold any byte; every field is swept over all 256 values.
  Notation notations[] = {
      {}, {false, 0, true, true}, {true, 7, false, true}, {true, 11, true, false}};
  for (int field = 0; field < 8; ++field) {
    for (int v = 0; v < 256; ++v) {
      std::array<uint8_t, 8> b = {3, 1, 1, 1, 1, 1, 1, 8};
      b[field] = static_cast<uint8_t>(v);
      if (field == 0 && v == 0) continue;  // callers never pass an empty cell
      for (const auto& n : notations) {
        std::string s = ChordSymbol(cell(b), n);
        EXPECT_FALSE(s.empty());
        EXPECT_EQ(s.find(' '), std::string::npos) << s;
      }
    }
  }
  EXPECT_EQ(ChordSymbol(cell({13, 9, 9, 9, 9, 9, 9, 0}), {}), "?");
  EXPECT_EQ(ChordSymbol(cell({1, 0, 0, 0, 0, 0, 0, 200}), {}), "C/?");
}
