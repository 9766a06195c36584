#pragma once

#include "song/song.h"

namespace kov::bench {

inline constexpr int kSixteenBeat = 5;  // slot of "16ビート" in the factory bank

// The longest song the markers allow: 72 bars, 6 choruses, a chord in every
// cell, the 16-beat pattern at 120.
inline song::Song longestSong() {
  song::Song s;
  auto& st = s.settings;
  st.title = "bench";
  st.instrument = 0;
  st.pattern = kSixteenBeat;
  st.tempoIndex = 14;  // 120
  st.countMode = 1;
  st.endBar = 72;
  st.playFrom = 1;
  st.playTo = 72;
  st.choruses = 6;
  // Every cell a different seventh chord with a tension and an on-chord
  // bass: eight notes struck, the most a chord has.
  for (int c = 0; c < song::kCells; ++c) {
    harmony::ChordCell& cell = s.chart.cells[static_cast<size_t>(c)];
    cell.root = static_cast<uint8_t>(1 + (c * 7) % 12);
    cell.third = static_cast<uint8_t>(c % 2);
    cell.seventh = 1;
    cell.ninth = 1;
    cell.eleventh = static_cast<uint8_t>(c % 3 == 0 ? 1 : 0);
    cell.thirteenth = static_cast<uint8_t>(c % 3 == 1 ? 1 : 0);
    cell.bass = static_cast<uint8_t>(1 + (c * 7 + 4) % 12);
  }
  return s;
}

}  // namespace kov::bench
