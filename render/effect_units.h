#pragma once

#include <fluidsynth.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kov::render {

// One reverb and one chorus of the built-in synthesizer, run over effect
// sends summed outside it, as one synthesizer playing a whole song runs them
// over its voices' sends. FluidSynth takes no outside audio into its
// effects, so each send is played into a synthesizer of its own as a sample
// on a voice that sends only to that effect, its dry output discarded. What
// the voice does to a sample on the way (the SoundFont low-pass, its level)
// is measured when the units are opened and undone before the send is
// played, so the effects get the sums themselves (measured against one
// synthesizer: 80 dB and more under the effects' own peak).
// Sets the chorus so that it only delays its input by a few frames, with
// one voice, no sweep and level 1: its output is then the chorus send
// itself, which FluidSynth hands out no other way.
void makeChorusTransparent(fluid_synth_t* synth);

class EffectUnits {
 public:
  // Null when this FluidSynth's voice does not behave as measured here, so
  // that the effects could not be fed exactly.
  static std::unique_ptr<EffectUnits> open(double sampleRate);
  ~EffectUnits();
  EffectUnits(const EffectUnits&) = delete;
  EffectUnits& operator=(const EffectUnits&) = delete;

  // Frames by which the synthesizer's chorus, set up by makeChorusTransparent,
  // delays its input.
  int chorusDelay() const;

  // Starts the effects at the performance's frame 0, the chorus only if
  // `chorus` (a chorus that gets no send gives no sound).
  bool start(bool chorus);

  // The sends of the next `frames` frames (a multiple of 64, at most
  // 32768), interleaved reverb then chorus; adds the effects' stereo output
  // into `out`. On threads of the units' own, the reverb on one and the
  // chorus on another, so that the effects run while the caller mixes the
  // next frames: `sends` and `out` must stay in place until finish()
  // returns. One part at a time: a second begin() first waits for the
  // first.
  void begin(const float* sends, size_t frames, float* out);
  void finish();

 private:
  struct Impl;
  explicit EffectUnits(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kov::render
