#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "harmony/chord_cell.h"
#include "song/song.h"

namespace kov::bench {

// The chart of a generated 32-bar song: chords on the first and third beats,
// a tempo and a key drawn from `rng`, the 4 beat pattern.
inline void fillRandomChart(song::Song& song, std::mt19937& rng) {
  song.settings.endBar = 32;
  song.settings.playTo = 32;
  song.settings.tempoIndex = static_cast<int16_t>(rng() % 40);
  song.settings.key = static_cast<int16_t>(rng() % 12);
  song.settings.pattern = 11;
  for (int cell = 0; cell < 32 * 4; cell += 2) {
    harmony::ChordCell c;
    c.root = static_cast<uint8_t>(rng() % 12 + 1);
    c.third = static_cast<uint8_t>(rng() % 2);
    c.seventh = static_cast<uint8_t>(rng() % 3);
    song.chart.cells[static_cast<size_t>(cell)] = c;
  }
}

}  // namespace kov::bench
