#pragma once

#include <cstddef>

#include <array>
#include <cstdint>
#include <string>

#include "harmony/chord_cell.h"

namespace kov::song {

inline constexpr int kBars = 72;
inline constexpr int kBeatsPerBar = 4;
inline constexpr int kCells = kBars * kBeatsPerBar;  // 288
inline constexpr int kRows = 18;                     // four bars each

// A chart row 0..17.
constexpr bool validRow(int row) {
  return row >= 0 && row < kRows;
}

inline constexpr int kInstruments = 31;
inline constexpr int kTempoRows = 46;
// The longest title the title box holds, in UTF-16 units as the box counts
// them; a song file with such a title stays far within what is read back.
inline constexpr size_t kMaxTitleUnits = 32767;

// 288 cells; cell index = bar index * 4 + beat.
struct ChordChart {
  std::array<harmony::ChordCell, kCells> cells{};
  friend bool operator==(const ChordChart&, const ChordChart&) = default;
};

// The six markers as one value, in the order the song file holds them: bar
// numbers or bar counts as the user sees them (1-based bars).
struct Markers {
  int16_t endBar = 72;
  int16_t introBars = 0;
  int16_t endingBars = 0;
  int16_t playFrom = 1;
  int16_t playTo = 72;
  int16_t choruses = 3;
  friend bool operator==(const Markers&, const Markers&) = default;
};

// The per-song values beside the chart. The markers are its Markers part, so
// the six values exist once and settings.endBar reads as before.
struct SongSettings : Markers {
  std::string title;
  int16_t instrument = 0;  // row of the instrument list = GM program
  int16_t pattern = 0;     // slot 0..39 in the pattern bank
  int16_t tempoIndex = 0;  // row of the tempo list
  bool relative = false;
  int16_t key = 0;
  int16_t countMode = 0;  // 0: count bars only, 1: all through
  friend bool operator==(const SongSettings&, const SongSettings&) = default;
};

// The band (bass and drums) a song plays with. Off, a song plays and saves
// as one without a band.
struct SongBand {
  bool on = false;
  // A band style by its name; empty: the style of the song's pattern.
  std::string style;
  // Levels of the chords, the bass, the drums and the count, 0..127; 127
  // leaves the velocities as they are.
  std::array<uint8_t, 4> levels{127, 127, 127, 127};
  // Small deterministic changes of the band's velocities.
  bool humanise = true;
  friend bool operator==(const SongBand&, const SongBand&) = default;
};

struct Song {
  ChordChart chart;
  SongSettings settings;
  SongBand band;
  std::string filePath;
  friend bool operator==(const Song&, const Song&) = default;
};

}  // namespace kov::song
