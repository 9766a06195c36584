#pragma once

#include <array>
#include <cstdint>

#include "harmony/chord_cell.h"
#include "patterns/pattern_bank.h"
#include "playback/play_order.h"
#include "song/song.h"

namespace kov::playback {

inline constexpr int kTicksPerBar = 48;
inline constexpr int kTicksPerBeat = 12;

// MIDI notes of one chord: root, third, fifth, seventh, ninth, eleventh,
// thirteenth, bass. 0 = not sounded.
using VoicedChord = std::array<uint8_t, 8>;

enum VoiceField : int {
  kRootNote = 0,
  kThirdNote,
  kFifthNote,
  kSeventhNote,
  kNinthNote,
  kEleventhNote,
  kThirteenthNote,
  kBassNote,
};

// The whole chart voiced, indexed like the chart (bar * 4 + beat).
struct VoicedChart {
  std::array<VoicedChord, song::kCells> chords{};
};

// One tick of the bar being played: the chord it would strike and its step
// byte (0 hold, 1..127 strike, 128 rest, above that nothing).
struct BarTick {
  VoicedChord chord{};
  uint8_t step = 0;
};
using BarTicks = std::array<BarTick, kTicksPerBar>;

// Voices one non-empty cell; keyOffset is the song's key in a relative song,
// else 0. The root note lies in 60..71 and the bass 1..12 semitones below it.
// A byte outside its range leaves the note it governs at 0 (an unknown root
// leaves the whole chord silent, since every note is counted from it).
VoicedChord voiceCell(const harmony::ChordCell& cell, int keyOffset);

// False when no cell from bar playFrom through bar playTo holds a chord, and
// nothing is changed. Otherwise voices every cell into `voiced` (an empty
// cell carries the last chord written before it in the chart), clears the
// step bytes of `bar` and returns true.
bool VoiceChart(const song::Song& song, VoicedChart& voiced, BarTicks& bar);

// Lays the pattern over the chords of the entry at `orderPos`. With the
// pattern's halfBeatAhead each tick takes the chord half a beat later, from
// the next entry for the last six ticks.
void PrepareBar(BarTicks& bar, const VoicedChart& voiced, const PlayOrder& order, int orderPos,
                const patterns::BackingPattern& pattern);
// The same where the next entry is played from `voicedAhead`: a practice
// that moves the key as a chorus begins strikes the anticipated chord in the
// new key.
void PrepareBar(BarTicks& bar, const VoicedChart& voiced, const VoicedChart& voicedAhead,
                const PlayOrder& order, int orderPos, const patterns::BackingPattern& pattern);

}  // namespace kov::playback
