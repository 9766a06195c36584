#include "harmony/note_names.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace kov::harmony;

TEST(NoteNameTable, AllFourSets) {
  const char* expected[12][4] = {
      {"C", "C", "Ⅰ", "Ⅰ"},     {"Db", "C#", "Ⅱb", "Ⅰ#"}, {"D", "D", "Ⅱ", "Ⅱ"},
      {"Eb", "D#", "Ⅲb", "Ⅱ#"}, {"E", "E", "Ⅲ", "Ⅲ"},     {"F", "F", "Ⅳ", "Ⅳ"},
      {"Gb", "F#", "Ⅴb", "Ⅳ#"}, {"G", "G", "Ⅴ", "Ⅴ"},     {"Ab", "G#", "Ⅵb", "Ⅴ#"},
      {"A", "A", "Ⅵ", "Ⅵ"},     {"Bb", "A#", "Ⅶb", "Ⅵ#"}, {"B", "B", "Ⅶ", "Ⅶ"},
  };
  for (int p = 0; p < 12; ++p) {
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(noteNameTable().name(p, s), expected[p][s]) << p << "," << s;
  }
}

TEST(PitchName, FollowsNotation) {
  struct Case {
    int p;
    Notation n;
    const char* name;
  } cases[] = {
      // Start-up notation, and after one click on the flats/sharps toggle.
      {1, {}, "Db"},
      {1, {false, 0, true, true}, "C#"},
      // Absolute songs ignore key and roman.
      {10, {false, 2, false, true}, "Bb"},
      {10, {false, 2, true, false}, "A#"},
      // Key D, relative: Roman degrees, or letters in the key.
      {0, {true, 2, false, true}, "Ⅰ"},
      {0, {true, 2, false, false}, "D"},
      {10, {true, 2, false, true}, "Ⅶb"},
      {10, {true, 2, true, true}, "Ⅵ#"},
      {10, {true, 2, false, false}, "C"},
      {10, {true, 2, true, false}, "C"},
      // Key A, degree 3.
      {3, {true, 9, false, true}, "Ⅲb"},
      {3, {true, 9, true, true}, "Ⅱ#"},
      {3, {true, 9, false, false}, "C"},
  };
  for (const auto& c : cases) EXPECT_EQ(PitchName(c.p, c.n), c.name) << c.p;
}

TEST(PitchName, TransposingInstrumentsReadLettersAboveConcertPitch) {
  using V = InstrumentView;
  struct Case {
    int p;
    Notation n;
    const char* name;
  } cases[] = {
      // Concert C reads D for B-flat, A for E-flat, G for F instruments.
      {0, {false, 0, false, true, V::Bb}, "D"},
      {0, {false, 0, false, true, V::Eb}, "A"},
      {0, {false, 0, false, true, V::F}, "G"},
      // Wrapping past B, with the window's accidentals.
      {10, {false, 0, false, true, V::Bb}, "C"},
      {11, {false, 0, false, true, V::Eb}, "Ab"},
      {11, {false, 0, true, true, V::Eb}, "G#"},
      {5, {false, 0, false, true, V::F}, "C"},
      // Letters in the key of a relative song move with the instrument
      // (degree Ⅴ in concert F is C, which a B-flat player reads as D) ...
      {7, {true, 5, false, false, V::Bb}, "D"},
      {0, {true, 9, false, false, V::Eb}, "Gb"},
      // ... Roman degrees do not: they count from the key either way.
      {7, {true, 5, false, true, V::Bb}, "Ⅴ"},
      {10, {true, 5, true, true, V::Eb}, "Ⅵ#"},
  };
  for (const auto& c : cases) EXPECT_EQ(PitchName(c.p, c.n), c.name) << c.p;
  EXPECT_EQ(PitchName(12, Notation{false, 0, false, true, V::F}), "?");
}

TEST(InstrumentView, NamesAndIntervals) {
  for (auto [view, name, interval] : {std::tuple{InstrumentView::Concert, "C", 0},
                                      {InstrumentView::Bb, "Bb", 2},
                                      {InstrumentView::Eb, "Eb", 9},
                                      {InstrumentView::F, "F", 7}}) {
    EXPECT_EQ(instrumentViewName(view), name);
    EXPECT_EQ(instrumentViewNamed(name), view);
    EXPECT_EQ(writtenInterval(view), interval);
  }
  EXPECT_EQ(instrumentViewNamed("bb"), std::nullopt);
  EXPECT_EQ(instrumentViewNamed("A"), std::nullopt);
  EXPECT_EQ(instrumentViewNamed(""), std::nullopt);
}

TEST(PitchName, SharpsAndFlatsDifferOnlyOnBlackKeys) {
  for (int p = 0; p < 12; ++p) {
    bool black = p == 1 || p == 3 || p == 6 || p == 8 || p == 10;
    Notation flats, sharps;
    sharps.sharps = true;
    EXPECT_EQ(PitchName(p, flats) != PitchName(p, sharps), black) << p;
  }
}

TEST(PitchName, OutOfRangeValuesNeverLeaveTheTable) {
  Notation letters{true, 200, false, false};
  for (int p = -300; p < 300; ++p) {
    std::string name = PitchName(p, letters);
    EXPECT_FALSE(name.empty());
    if (p < 0 || p > 11) {
      EXPECT_EQ(name, "?");
    }
  }
  EXPECT_EQ(PitchName(0, Notation{true, -1, false, false}), "B");
}

TEST(Captions, SelectorsAndToggles) {
  EXPECT_EQ(pitchCaptions(false)[6], "Gb(F#)");
  EXPECT_EQ(pitchCaptions(true)[6], "Ⅴb(Ⅳ#)");
  EXPECT_EQ(pitchCaptions(true)[11], "Ⅶ");
  EXPECT_EQ(hanonCaption(false), "半音は♯で表示");
  EXPECT_EQ(hanonCaption(true), "半音は♭で表示");
  EXPECT_EQ(soutaiCaption(true), "絶対音程で表示");
  EXPECT_EQ(soutaiCaption(false), "相対音程で表示");
}
