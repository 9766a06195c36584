#include "song/transpose.h"

namespace kov::song {
namespace {

int wrapPitchClass(int p) {
  return ((p % 12) + 12) % 12;
}

// A stored pitch (pitch class + 1) moved by `semitones`.
uint8_t movePitch(uint8_t stored, int semitones) {
  if (stored < 1 || stored > 12) return stored;
  return static_cast<uint8_t>(wrapPitchClass(stored - 1 + semitones) + 1);
}

}  // namespace

void transposeSong(Song& song, int semitones) {
  SongSettings& s = song.settings;
  if (s.relative) {
    s.key = static_cast<int16_t>(wrapPitchClass(s.key + semitones));
    return;
  }
  for (harmony::ChordCell& cell : song.chart.cells) {
    if (cell.empty()) continue;
    cell.root = movePitch(cell.root, semitones);
    cell.bass = movePitch(cell.bass, semitones);
  }
}

Song songAsWritten(const Song& song, harmony::InstrumentView view) {
  Song written = song;
  transposeSong(written, harmony::writtenInterval(view));
  return written;
}

}  // namespace kov::song
