#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "patterns/pattern_bank.h"
#include "playback/midi/midi_out_port.h"
#include "song/song.h"

namespace kov::render {
class OfflineSynth;
}

namespace kov::cli {

inline constexpr int kWavSampleRate = 44100;
inline constexpr int kReleaseTailSeconds = 2;

// The length of a tick as the ratio K / T ms, the period live play keeps on
// average.
struct TickRate {
  int k = 5000;    // 3666 for the counts 3, 6 and 12
  int tempo = 50;  // T, beats per minute

  // The MIDI file's tempo: 12 ticks of K / T ms, 12000 K / T, fraction dropped.
  uint32_t microsecondsPerQuarter() const;
  // The frame at which tick n begins: n K / T ms, the fraction of a frame
  // carried into the next tick rather than dropped from each.
  uint64_t firstFrameOfTick(uint64_t n, int sampleRate) const;
};

// K from the song's pattern in `bank`, T from its tempo row.
TickRate tickRateOf(const song::Song& song, const patterns::PatternBank& bank);

// False when no cell from bar playFrom through bar playTo holds a chord, the
// case in which the start button refuses with "コード情報がありません中止します".
bool playRangeHoldsChord(const song::Song& song);

// A performance of `song` driven without a clock: the start click, then one
// Transport tick per step, with no pause and no stop, until the end mark.
// Everything goes to `port` exactly as live play sends it. `beforeTick(n)`
// runs before tick n, counted from 0 at the first tick of the opening count
// bar; what the start click sends (the Program Change) comes before
// beforeTick(0) and belongs to tick 0. Returns the number of ticks played,
// nullopt (nothing sent) when the play range holds no chord.
std::optional<int> performOffline(const song::Song& song, const patterns::PatternBank& bank,
                                  midi::MidiOutPort& port,
                                  const std::function<void(int tick)>& beforeTick);

// The Standard MIDI File of the performance: format 0, one track, 12 ticks
// to the quarter so that a file tick is a performance tick; the tempo of
// tickRateOf and a 4/4 time signature at tick 0, every message stamped with
// its tick, then the end of the track. nullopt when the play range holds no
// chord.
std::optional<std::string> renderMidiFile(const song::Song& song,
                                          const patterns::PatternBank& bank);

// Where rendered audio goes: interleaved stereo frames, left first, full
// scale at 1.0.
using FrameSink = std::function<void(std::span<const float> interleaved)>;

// The performance rendered by `synth` at its sample rate: each tick lasts
// exactly K / T ms, its messages sent at its first frame, and the audio runs
// on for kReleaseTailSeconds after the chord's release at the end mark.
// Returns the number of frames, nullopt when the play range holds no chord.
std::optional<uint64_t> renderAudio(const song::Song& song, const patterns::PatternBank& bank,
                                    render::OfflineSynth& synth, const FrameSink& sink);

}  // namespace kov::cli
