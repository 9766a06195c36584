#include "song/transpose.h"

#include <gtest/gtest.h>

namespace kov::song {
namespace {

harmony::ChordCell chord(uint8_t root, uint8_t bass = 0) {
  harmony::ChordCell c;
  c.root = root;
  c.third = 1;
  c.bass = bass;
  return c;
}

TEST(SongAsWritten, MovesAnAbsoluteChartUpByTheInstrumentsInterval) {
  Song concert;
  concert.chart.cells[0] = chord(1, 8);  // Cm/G
  concert.chart.cells[1] = chord(11);    // Bbm
  concert.chart.cells[2] = chord(0, 3);  // empty, a stale bass byte
  concert.chart.cells[3] = chord(13);    // out of range: names no pitch

  const Song bb = songAsWritten(concert, harmony::InstrumentView::Bb);
  EXPECT_EQ(bb.chart.cells[0], chord(3, 10));  // Dm/A
  EXPECT_EQ(bb.chart.cells[1], chord(1));      // Cm
  EXPECT_EQ(bb.chart.cells[2], chord(0, 3));
  EXPECT_EQ(bb.chart.cells[3], chord(13));
  EXPECT_EQ(songAsWritten(concert, harmony::InstrumentView::Eb).chart.cells[0], chord(10, 5));
  EXPECT_EQ(songAsWritten(concert, harmony::InstrumentView::F).chart.cells[0], chord(8, 3));
  EXPECT_EQ(songAsWritten(concert, harmony::InstrumentView::Concert), concert);
  // The song itself stays at concert pitch.
  EXPECT_EQ(concert.chart.cells[0], chord(1, 8));
}

TEST(SongAsWritten, MovesOnlyTheKeyOfARelativeSong) {
  Song concert;
  concert.settings.relative = true;
  concert.settings.key = 5;  // F
  concert.chart.cells[0] = chord(1, 5);
  const Song eb = songAsWritten(concert, harmony::InstrumentView::Eb);
  EXPECT_EQ(eb.settings.key, 2);  // D
  EXPECT_EQ(eb.chart, concert.chart);
}

}  // namespace
}  // namespace kov::song
