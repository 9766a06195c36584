/*
 * Checks the path from stored chord cells to the ticks of one playing bar. voiceCell turns a
 * single cell and a key offset into eight note slots, where 0 is silence. VoiceChart does this for
 * a whole chart, carrying chords over empty cells, and refuses a play range that holds no chord.
 * PrepareBar then combines the voiced chords, a position in the play order and a backing pattern
 * into 48 ticks. Its tests fill the voiced chords by hand through BarFixture, so they don't depend
 * on the voicing rules. Several tests put marker values in the output first, to tell a slot left
 * alone from one that was cleared.
 */
#include "playback/voicing.h"

#include <gtest/gtest.h>

#include <string>

#include "playback_fixtures.h"

namespace kov::playback {
namespace {

using test::chord;

// The slots of expected run root, third, fifth, seventh, ninth, eleventh, thirteenth, bass, the
// same order as the arguments the table gives to chord(). Each note keeps its slot, so absent ones
// leave zeros between the others: C(-9) has its 73 in the fifth place, after an empty seventh.
struct VoicingCase {
  const char* name;
  harmony::ChordCell cell;
  int keyOffset;
  VoicedChord expected;
};

class VoiceCell : public ::testing::TestWithParam<VoicingCase> {};

// The name is streamed into the failure message because all rows share this one body.
TEST_P(VoiceCell, GivesTheNotes) {
  const VoicingCase& c = GetParam();
  EXPECT_EQ(voiceCell(c.cell, c.keyOffset), c.expected) << c.name;
}

// A zero means different things by field: for the third and fifth it still sounds, as a major
// third and a perfect fifth, while from the seventh up and in the bass it gives no note. Root 1 is
// note 60, so root 12 is 71, and the notes above it are not folded back: 75, 78. Diminished sets
// its own fifth and seventh (66, 69) yet still honours the bass, 10 + 47 = 57. A root outside 1 to
// 12 silences the whole chord, bass included, whereas another bad field silences only its own
// note.
INSTANTIATE_TEST_SUITE_P(
    Table, VoiceCell,
    ::testing::Values(
        VoicingCase{"C", chord(1), 0, {60, 64, 67, 0, 0, 0, 0, 0}},
        VoicingCase{"Cm", chord(1, 1), 0, {60, 63, 67, 0, 0, 0, 0, 0}},
        VoicingCase{"Csus4", chord(1, 2), 0, {60, 65, 67, 0, 0, 0, 0, 0}},
        VoicingCase{"C-5", chord(1, 0, 1), 0, {60, 64, 66, 0, 0, 0, 0, 0}},
        VoicingCase{"C+5", chord(1, 0, 2), 0, {60, 64, 68, 0, 0, 0, 0, 0}},
        VoicingCase{"Cm7", chord(1, 1, 0, 1), 0, {60, 63, 67, 70, 0, 0, 0, 0}},
        VoicingCase{"CM7", chord(1, 0, 0, 2), 0, {60, 64, 67, 71, 0, 0, 0, 0}},
        VoicingCase{"C6", chord(1, 0, 0, 3), 0, {60, 64, 67, 69, 0, 0, 0, 0}},
        VoicingCase{"C7(9)", chord(1, 0, 0, 1, 1), 0, {60, 64, 67, 70, 74, 0, 0, 0}},
        VoicingCase{"C(-9)", chord(1, 0, 0, 0, 2), 0, {60, 64, 67, 0, 73, 0, 0, 0}},
        VoicingCase{"C(+9)", chord(1, 0, 0, 0, 3), 0, {60, 64, 67, 0, 75, 0, 0, 0}},
        VoicingCase{"C(11)", chord(1, 0, 0, 0, 0, 1), 0, {60, 64, 67, 0, 0, 77, 0, 0}},
        VoicingCase{"C(+11)", chord(1, 0, 0, 0, 0, 2), 0, {60, 64, 67, 0, 0, 78, 0, 0}},
        VoicingCase{"C(13)", chord(1, 0, 0, 0, 0, 0, 1), 0, {60, 64, 67, 0, 0, 0, 81, 0}},
        VoicingCase{"C(-13)", chord(1, 0, 0, 0, 0, 0, 2), 0, {60, 64, 67, 0, 0, 0, 80, 0}},
        VoicingCase{"B, root at the top of the octave", chord(12), 0, {71, 75, 78, 0, 0, 0, 0, 0}},
        // Diminished and augmented ignore the cell's upper fields.
        VoicingCase{"Cdim/A", chord(1, 3, 2, 1, 1, 1, 1, 10), 0, {60, 63, 66, 69, 0, 0, 0, 57}},
        VoicingCase{"Caug", chord(1, 4, 1, 2, 3, 2, 2), 0, {60, 64, 68, 0, 0, 0, 0, 0}},
        VoicingCase{"C/C, bass an octave down",
                    chord(1, 0, 0, 0, 0, 0, 0, 1),
                    0,
                    {60, 64, 67, 0, 0, 0, 0, 48}},
        VoicingCase{"C/B", chord(1, 0, 0, 0, 0, 0, 0, 12), 0, {60, 64, 67, 0, 0, 0, 0, 59}},
        VoicingCase{"E/C", chord(5, 0, 0, 0, 0, 0, 0, 1), 0, {64, 68, 71, 0, 0, 0, 0, 60}},
        // Relative song in G: degree I is G.
        VoicingCase{"I in G", chord(1), 7, {67, 71, 74, 0, 0, 0, 0, 0}},
        VoicingCase{"I/III in G", chord(1, 0, 0, 0, 0, 0, 0, 5), 7, {67, 71, 74, 0, 0, 0, 0, 59}},
        // The root wraps past the octave (8 - 1 + 7 = 14): D/F# keeps F# below D.
        VoicingCase{"V/VII in G", chord(8, 0, 0, 0, 0, 0, 0, 12), 7, {62, 66, 69, 0, 0, 0, 0, 54}},
        // Bytes outside their lists leave their note silent.
        VoicingCase{"root 13", chord(13, 0, 0, 1, 0, 0, 0, 3), 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        VoicingCase{"third 5", chord(1, 5, 0, 1), 0, {60, 0, 67, 70, 0, 0, 0, 0}},
        VoicingCase{"fifth 3", chord(1, 0, 3), 0, {60, 64, 0, 0, 0, 0, 0, 0}},
        VoicingCase{"seventh 4, ninth 4", chord(1, 0, 0, 4, 4), 0, {60, 64, 67, 0, 0, 0, 0, 0}},
        VoicingCase{
            "eleventh 3, thirteenth 3", chord(1, 0, 0, 0, 0, 3, 3), 0, {60, 64, 67, 0, 0, 0, 0, 0}},
        VoicingCase{"bass 13", chord(1, 0, 0, 0, 0, 0, 0, 13), 0, {60, 64, 67, 0, 0, 0, 0, 0}}));

// In an absolute song the bass rule is: bass + 59 below the root value,
// else bass + 47.
TEST(VoiceCellBass, AbsoluteSongsFollowTheStoredValueRule) {
  for (uint8_t root = 1; root <= 12; ++root) {
    for (uint8_t bass = 1; bass <= 12; ++bass) {
      // Equality belongs to the second branch: with bass + 59 a bass equal to the root would land
      // on the root's own note. So E/C (root 5, bass 1) gives 60, but C/C gives 48.
      const int expected = bass < root ? bass + 59 : bass + 47;
      EXPECT_EQ(voiceCell(chord(root, 0, 0, 0, 0, 0, 0, bass), 0)[kBassNote], expected)
          << "root " << int(root) << " bass " << int(bass);
    }
  }
}

TEST(VoiceCellBass, RelativeSongsKeepTheBassOneToTwelveBelowTheRoot) {
  for (int key = 0; key < 12; ++key) {
    for (uint8_t root = 1; root <= 12; ++root) {
      for (uint8_t bass = 1; bass <= 12; ++bass) {
        const VoicedChord v = voiceCell(chord(root, 0, 0, 0, 0, 0, 0, bass), key);
        // A bass above the root makes this negative and fails the lower bound. Equal pitch classes
        // must give 12, not 0.
        const int below = v[kRootNote] - v[kBassNote];
        ASSERT_GE(below, 1) << key << " " << int(root) << " " << int(bass);
        ASSERT_LE(below, 12) << key << " " << int(root) << " " << int(bass);
        // The pitch class together with the twelve-note window above leaves exactly one correct
        // bass. With key 7, root 8 and bass 12, the class is 18 % 12 = 6 and the root is 62, so
        // only 54 fits.
        ASSERT_EQ(v[kBassNote] % 12, (bass - 1 + key) % 12);
        ASSERT_EQ(v[kRootNote], 60 + (root - 1 + key) % 12);
      }
    }
  }
}

// Tests add their own cells to this song and rely on its chart starting without chords; otherwise
// the refusal and the silent opening cells could not be checked.
song::Song songForVoicing() {
  song::Song s = test::songWithMarkers(16, 1, 16, 0, 0, 1);
  return s;
}

TEST(VoiceChart, RefusesARangeWithoutChordAndChangesNothing) {
  song::Song s = songForVoicing();
  // Play bounds count bars from 1 and include both ends. With four cells to a bar, 5 to 8 covers
  // cells 16 to 31, so the two chords below miss it by one cell on either side.
  s.settings.playFrom = 5;
  s.settings.playTo = 8;
  s.chart.cells[15] = chord(1);  // bar 4, just before the range
  s.chart.cells[32] = chord(3);  // bar 9, just after it
  VoicedChart voiced;
  // The 9s here and the 7s in the bar are markers: a refused call must leave both outputs exactly
  // as they were, not cleared or half filled.
  voiced.chords.fill({9, 9, 9, 9, 9, 9, 9, 9});
  BarTicks bar{};
  for (auto& t : bar) t.step = 7;
  EXPECT_FALSE(VoiceChart(s, voiced, bar));
  for (const auto& c : voiced.chords) ASSERT_EQ(c[0], 9);
  for (const auto& t : bar) ASSERT_EQ(t.step, 7);
}

TEST(VoiceChart, FindsAChordOnTheEdgesOfTheRange) {
  for (int cell : {16, 31}) {  // first beat of bar 5, last beat of bar 8
    // The song is rebuilt on each pass, since a chord left in cell 16 would let the check of cell
    // 31 succeed by itself.
    song::Song s = songForVoicing();
    s.settings.playFrom = 5;
    s.settings.playTo = 8;
    s.chart.cells[static_cast<size_t>(cell)] = chord(1);
    VoicedChart voiced;
    BarTicks bar{};
    EXPECT_TRUE(VoiceChart(s, voiced, bar)) << cell;
  }
}

TEST(VoiceChart, EmptyCellsCarryTheLastChordOfTheChart) {
  song::Song s = songForVoicing();
  s.chart.cells[8] = chord(1);            // bar 3
  s.chart.cells[10] = chord(6, 1);        // Fm
  s.chart.cells[20] = chord(8, 0, 0, 1);  // G7 in bar 6
  VoicedChart voiced;
  BarTicks bar{};
  // A successful call must also reset the bar's steps, so they start at a value other than 0.
  for (auto& t : bar) t.step = 99;
  ASSERT_TRUE(VoiceChart(s, voiced, bar));
  const VoicedChord silent{};
  const VoicedChord c{60, 64, 67, 0, 0, 0, 0, 0};
  const VoicedChord fm{65, 68, 72, 0, 0, 0, 0, 0};
  const VoicedChord g7{67, 71, 74, 77, 0, 0, 0, 0};
  // Nothing precedes cell 8 to carry, so the opening cells stay silent; the chart's last chord
  // does not wrap round to fill them.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(voiced.chords[static_cast<size_t>(i)], silent) << i;
  EXPECT_EQ(voiced.chords[8], c);
  EXPECT_EQ(voiced.chords[9], c);
  for (int i = 10; i < 20; ++i) EXPECT_EQ(voiced.chords[static_cast<size_t>(i)], fm) << i;
  for (int i = 20; i < song::kCells; ++i) EXPECT_EQ(voiced.chords[static_cast<size_t>(i)], g7) << i;
  for (const auto& t : bar) EXPECT_EQ(t.step, 0);
}

TEST(VoiceChart, RelativeSongsSoundInTheirKey) {
  song::Song s = songForVoicing();
  s.settings.relative = true;
  s.settings.key = 7;
  s.chart.cells[0] = chord(8, 0, 0, 0, 0, 0, 0, 12);
  VoicedChart voiced;
  BarTicks bar{};
  ASSERT_TRUE(VoiceChart(s, voiced, bar));
  EXPECT_EQ(voiced.chords[0][kRootNote], 62);
  EXPECT_EQ(voiced.chords[0][kBassNote], 54);
  // The key plays no part in an absolute song.
  s.settings.relative = false;
  // The same buffers are used again, so this call must replace the earlier notes. Without the key,
  // root 8 is 67 and bass 12 is 12 + 47 = 59.
  ASSERT_TRUE(VoiceChart(s, voiced, bar));
  EXPECT_EQ(voiced.chords[0][kRootNote], 67);
  EXPECT_EQ(voiced.chords[0][kBassNote], 59);
}

// PrepareBar -------------------------------------------------------------

struct BarFixture {
  VoicedChart voiced{};
  PlayOrder order{};
  patterns::BackingPattern pattern{};
  BarTicks bar{};

  // Every cell gets its own chord: the third holds the bar, the fifth the beat.
  void fillChart() {
    for (int b = 0; b < song::kBars; ++b) {
      for (int beat = 0; beat < 4; ++beat) {
        // The first slot is never 0, so no cell counts as silent. Bar 7, beat 1 is cell 29 and
        // holds 67, 7, 1. Bars count from 0 here, unlike the play bounds in the song settings.
        voiced.chords[static_cast<size_t>(b * 4 + beat)] = {static_cast<uint8_t>(60 + b % 12),
                                                            static_cast<uint8_t>(b),
                                                            static_cast<uint8_t>(beat),
                                                            0,
                                                            0,
                                                            0,
                                                            0,
                                                            0};
      }
    }
  }
  // Pattern step i holds 1 + i % 100, a strike that tells the step apart.
  void numberSteps() {
    // Values stay within 1 to 100, so every step is a strike and none reads as empty. The 96 steps
    // of the two halves get the distinct values 1 to 96.
    for (int i = 0; i < patterns::kSteps; ++i) {
      pattern.steps[static_cast<size_t>(i)] = static_cast<uint8_t>(1 + i % 100);
    }
  }
  void setOrder(std::initializer_list<uint8_t> entries) {
    int i = 0;
    for (uint8_t e : entries) order.entries[static_cast<size_t>(i++)] = e;
  }
};

TEST(PrepareBar, TakesTheBarsChordPerBeatAndTheHalfOfItsParity) {
  for (uint8_t barIndex : {uint8_t{6}, uint8_t{7}}) {
    BarFixture f;
    f.fillChart();
    f.numberSteps();
    f.setOrder({kCountBar, barIndex, kEndMark});
    PrepareBar(f.bar, f.voiced, f.order, 1, f.pattern);
    for (int i = 0; i < kTicksPerBar; ++i) {
      // Even bars play pattern steps 0 to 47 and odd bars 48 to 95. In bar 7, tick 13 takes step
      // 61, whose value is 62, and the chord of cell 28 + 13 / 12 = 29.
      const int step = (barIndex % 2) * 48 + i;
      EXPECT_EQ(f.bar[static_cast<size_t>(i)].step, 1 + step % 100) << i;
      EXPECT_EQ(f.bar[static_cast<size_t>(i)].chord,
                f.voiced.chords[static_cast<size_t>(barIndex * 4 + i / 12)])
          << i;
    }
  }
}

TEST(PrepareBar, KeepsRestsButCopiesOnlyStruckChords) {
  BarFixture f;
  f.fillChart();
  f.pattern.steps[0] = 100;
  f.pattern.steps[12] = 128;
  f.pattern.steps[24] = 200;
  f.setOrder({kCountBar, 2, kEndMark});
  // Marks every tick's chord, so that a rest, which passes its step value on, can be seen to leave
  // the chord alone.
  const VoicedChord old{1, 2, 3, 4, 5, 6, 7, 8};
  for (auto& t : f.bar) {
    t.chord = old;
    t.step = 55;
  }
  PrepareBar(f.bar, f.voiced, f.order, 1, f.pattern);
  EXPECT_EQ(f.bar[0].step, 100);
  EXPECT_EQ(f.bar[0].chord, f.voiced.chords[8]);
  EXPECT_EQ(f.bar[12].step, 128);
  EXPECT_EQ(f.bar[12].chord, old);
  EXPECT_EQ(f.bar[24].step, 200);
  EXPECT_EQ(f.bar[24].chord, old);
  // An empty pattern step must overwrite the 55 left in the tick, or a stale strike would sound.
  EXPECT_EQ(f.bar[1].step, 0);
}

TEST(PrepareBar, SilentCellsAndCountBarsStrikeNothing) {
  BarFixture f;
  f.numberSteps();
  f.voiced.chords[12] = {60, 64, 67, 0, 0, 0, 0, 0};  // bar 3, beat 0 only
  f.setOrder({kCountBar, 3, kEndMark});
  PrepareBar(f.bar, f.voiced, f.order, 0, f.pattern);
  for (const auto& t : f.bar) EXPECT_EQ(t.step, 0);
  PrepareBar(f.bar, f.voiced, f.order, 1, f.pattern);
  for (int i = 0; i < kTicksPerBar; ++i) {
    // Bar 3 is odd, so its first beat takes steps 48 to 59, values 49 to 60. The pattern has
    // strikes on the other beats too, but their silent cells turn them into 0.
    EXPECT_EQ(f.bar[static_cast<size_t>(i)].step, i < 12 ? 1 + (48 + i) % 100 : 0) << i;
  }
}

TEST(PrepareBar, HalfBeatAheadTakesTheChordSixTicksLater) {
  BarFixture f;
  f.fillChart();
  f.numberSteps();
  f.pattern.halfBeatAhead = true;
  f.setOrder({kCountBar, 4, 5, kEndMark});
  PrepareBar(f.bar, f.voiced, f.order, 1, f.pattern);  // bar 4 (even), then 5
  // Only the chord lookup moves ahead; the step still follows the tick. Tick 6 already takes cell
  // 17, the second beat, and tick 41 is the last to stay inside bar 4, as 47 / 12 = 3.
  for (int i = 0; i < 42; ++i) {
    EXPECT_EQ(f.bar[static_cast<size_t>(i)].chord,
              f.voiced.chords[static_cast<size_t>(4 * 4 + (i + 6) / 12)])
        << i;
    EXPECT_EQ(f.bar[static_cast<size_t>(i)].step, 1 + i % 100) << i;
  }
  // The last six ticks take the next bar's first chord and the step of the
  // next bar's half: 90..95.
  for (int i = 42; i < 48; ++i) {
    EXPECT_EQ(f.bar[static_cast<size_t>(i)].chord, f.voiced.chords[20]) << i;
    EXPECT_EQ(f.bar[static_cast<size_t>(i)].step, 1 + (48 + i) % 100) << i;
  }
}

TEST(PrepareBar, HalfBeatAheadAtCountBarsAndTheEndMark) {
  BarFixture f;
  f.fillChart();
  f.numberSteps();
  f.pattern.halfBeatAhead = true;
  // Count bars stand at positions 0 and 2, so one order covers a count bar before a chord bar, a
  // chord bar before a count bar, and one before the end mark.
  f.setOrder({kCountBar, 8, kCountBar, 9, kEndMark});

  // A count bar strikes the next bar's chord on its last six ticks.
  PrepareBar(f.bar, f.voiced, f.order, 0, f.pattern);
  for (int i = 0; i < 42; ++i) EXPECT_EQ(f.bar[static_cast<size_t>(i)].step, 0) << i;
  for (int i = 42; i < 48; ++i) {
    // The half comes from the bar ahead: bar 8 is even, so the steps are 42 to 47, values 43 to
    // 48. The chord is that bar's first cell, 8 * 4 = 32.
    EXPECT_EQ(f.bar[static_cast<size_t>(i)].step, 1 + i % 100) << i;
    EXPECT_EQ(f.bar[static_cast<size_t>(i)].chord, f.voiced.chords[32]) << i;
  }
  // A bar before a count bar, and a bar before the end mark, strike nothing
  // on their last six ticks.
  for (int pos : {1, 3}) {
    // The bar is reused, so position 1 starts with the strikes the count bar left on ticks 42 to
    // 47 and must clear them.
    PrepareBar(f.bar, f.voiced, f.order, pos, f.pattern);
    for (int i = 0; i < 42; ++i)
      EXPECT_NE(f.bar[static_cast<size_t>(i)].step, 0) << pos << " " << i;
    for (int i = 42; i < 48; ++i)
      EXPECT_EQ(f.bar[static_cast<size_t>(i)].step, 0) << pos << " " << i;
  }
}

}  // namespace
}  // namespace kov::playback
