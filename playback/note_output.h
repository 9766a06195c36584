#pragma once

#include <cstdint>

#include "playback/midi/midi_out_port.h"
#include "playback/part_mix.h"
#include "playback/voicing.h"

namespace kov::playback {

// Words of the performance's count click on the percussion channel.
inline constexpr uint32_t kClickProgram = midi::shortMessage(0xC9, 1);
inline constexpr uint32_t kClickNote = midi::shortMessage(0x99, 37, 95);

// The notes a performance sends: chords on channel 1, clicks on channel 10.
// Holds the chord last struck, which outlives a performance.
class NoteOutput {
 public:
  explicit NoteOutput(midi::MidiOutPort& port) : out_(port) {}
  // The level and mute of the chords and of the count click.
  void setMix(const PartMix& mix) { out_.setMix(mix); }

  // Acts on the step byte of bar[tick]: a strike releases the sounding chord
  // and strikes the tick's chord, both `delayUs` after the tick (humanised),
  // a rest only releases, at once.
  void PlayStep(const BarTicks& bar, int tick, uint32_t delayUs = 0);
  // A click when `tick` is a multiple of clickInterval; an interval of 0
  // (a pattern without a usable count) never clicks.
  void SoundClick(int tick, int clickInterval);
  // Note Offs for all eight notes of the sounding chord, zeros included; the
  // chord stays the sounding one, so a later release repeats them.
  void SilenceChord(uint32_t delayUs = 0);
  // Note Offs for the sounding chord's notes, the zeros left out.
  void ReleaseStruckNotes();

  const VoicedChord& SoundingChord() const { return sounding_; }

 private:
  PartOut out_;
  VoicedChord sounding_{};
};

}  // namespace kov::playback
