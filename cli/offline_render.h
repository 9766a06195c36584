#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "patterns/pattern_bank.h"
#include "playback/midi/midi_file_writer.h"
#include "playback/midi/midi_out_port.h"
#include "playback/transport.h"
#include "song/song.h"

namespace kov::render {
class OfflineSynth;
}

namespace kov::cli {

inline constexpr int kWavSampleRate = 44100;
inline constexpr int kReleaseTailSeconds = 2;
// File ticks to a performance tick in the MIDI file of a song with its band:
// 960 to the quarter in 4/4, a step of half a millisecond at 120 beats a
// minute, fine enough for a humanised note's few milliseconds.
inline constexpr uint32_t kBandSubTicks = 80;

// The length of a tick as the ratio K / T ms, the period live play keeps on
// average.
struct TickRate {
  int k = 5000;    // 3666 for the counts 3, 6 and 12
  int tempo = 50;  // T, beats per minute

  // A quarter of the MIDI file's meter, `division` ticks of K / T ms, in
  // microseconds with the fraction dropped: 12000 K / T for 12 ticks.
  uint32_t microsecondsPerQuarter(int division = 12) const;
  // The frame at which tick n begins: n K / T ms, the fraction of a frame
  // carried into the next tick rather than dropped from each.
  uint64_t firstFrameOfTick(uint64_t n, int sampleRate) const;
};

// K from the song's pattern in `bank`, T from its tempo row.
TickRate tickRateOf(const song::Song& song, const patterns::PatternBank& bank);

// Where the ticks of a performance begin, in frames, while its tempo
// changes: within a stretch of one tempo the fraction of a frame is carried
// as TickRate does; a change of tempo starts on the frame its tick falls in.
class TickTimeline {
 public:
  explicit TickTimeline(int sampleRate) : sampleRate_(sampleRate) {}
  // The first frame of tick n, which plays at `rate`; n counts up from 0.
  uint64_t firstFrame(uint64_t n, const TickRate& rate);

 private:
  int sampleRate_;
  TickRate rate_;
  uint64_t fromTick_ = 0;
  uint64_t fromFrame_ = 0;
  bool started_ = false;
};

// The meter of the MIDI file of a song whose pattern clicks `count` times a
// bar, with the division that makes a bar 48 ticks: 3 is 3/4, 6 is 6/8, 12
// is 12/8 and every other count 4/4. The metronome clicks on the meter's
// beats, the pattern's own clicks.
struct FileMeter {
  midi::TimeSignature signature;
  uint16_t division = 12;
};
FileMeter fileMeterOf(int count);

// False when no cell from bar playFrom through bar playTo holds a chord, the
// case in which the start button refuses with "コード情報がありません中止します".
bool playRangeHoldsChord(const song::Song& song);

// A performance of `song` driven without a clock: the start click, then one
// Transport tick per step, with no pause and no stop, until the end mark.
// Everything goes to `port` exactly as live play sends it. `beforeTick(n,
// rate)` runs before tick n, counted from 0 at the first tick of the opening
// count bar, with the rate that tick plays at; what the start click sends
// (the Program Change) comes before beforeTick(0) and belongs to tick 0.
// Returns the number of ticks played, nullopt (nothing sent) when the play
// range holds no chord.
std::optional<int> performOffline(
    const song::Song& song, const patterns::PatternBank& bank,
    const playback::PerformanceOptions& options, midi::MidiOutPort& port,
    const std::function<void(int tick, const TickRate& rate)>& beforeTick,
    const std::array<bool, midi::kParts>& muted = {});

// The Standard MIDI File of the performance. With the song's band on: format
// 1, a track for each part named Chords, Bass, Drums and Count, each with
// the meter and the tempo, kBandSubTicks file ticks to a performance tick
// and each humanised note as late after its tick as it sounds. Otherwise: format 0, one track named
// by the song's title, the meter of fileMeterOf so that a file tick is a performance tick, the
// tempo of each tick's rate (a change where a faster chorus begins), every message stamped with its
// tick, the Note Offs that release nothing and the Program Changes that repeat the program in force
// left out, each count click released a sixteenth after it sounds (live play
// never releases it), and the end of the track kReleaseTailSeconds
// after the release at the end mark. nullopt when the play range holds no
// chord.
std::optional<std::string> renderMidiFile(const song::Song& song, const patterns::PatternBank& bank,
                                          const playback::PerformanceOptions& options = {},
                                          const std::array<bool, midi::kParts>& muted = {});

// Where rendered audio goes: interleaved stereo frames, left first, full
// scale at 1.0.
using FrameSink = std::function<void(std::span<const float> interleaved)>;

// The performance rendered by `synth` at its sample rate: each tick lasts
// exactly K / T ms, its messages sent at its first frame (a humanised note
// its delay later), and the audio runs
// on for kReleaseTailSeconds after the chord's release at the end mark.
// Returns the number of frames, nullopt when the play range holds no chord.
std::optional<uint64_t> renderAudio(const song::Song& song, const patterns::PatternBank& bank,
                                    render::OfflineSynth& synth, const FrameSink& sink,
                                    const playback::PerformanceOptions& options = {},
                                    const std::array<bool, midi::kParts>& muted = {});

}  // namespace kov::cli
