#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "cli/offline_render.h"

namespace kov::midi {
class SynthPort;
}

namespace kov::bench {

// An experiment, not the export: the performance's audio cut into segments
// that separate synths render side by side, to learn how close that comes to
// the one synth of cli::renderAudio. The cuts are set by the music alone
// (every segmentFrames), never by the number of threads.
struct SegmentLayout {
  uint64_t segmentFrames = 10 * 44100;
  // How long a note and its echo may sound on after its Note Off: a
  // segment's first message is this long before the first note that could
  // still be heard at the segment's start.
  uint64_t settleFrames = 4 * 44100;
  // A segment's synth starts on a multiple of this and renders silence until
  // its first message, so that its 64-frame blocks, its dither table (48000
  // values) and the reverb's and chorus's modulation (1 s and 3.33 s at
  // 44.1 kHz) are where a synth started at frame 0 would have them.
  // 7056000 (160 s) keeps all of them in step; 64 only the blocks.
  uint64_t alignFrames = 7056000;
  // Rendering threads; 0 = one per hardware thread.
  int threads = 0;
};

using SynthMaker = std::function<std::unique_ptr<midi::SynthPort>()>;

// cli::renderAudio's performance and frames, rendered in segments on synths
// from `makeSynth` (each opened without an audio device, all at
// `sampleRate`). A segment's synth hears the program changes sent before its
// first message, then the messages from there on, so that it sounds at the
// segment's start as the one synth would, unless a note outlasts
// settleFrames or the one synth had to steal voices. The sink sees the frames
// in order; one segment per thread and one more are held at a time. Returns
// the number of frames, nullopt when the play range holds no chord or a
// synth does not open.
std::optional<uint64_t> renderAudioInSegments(const song::Song& song,
                                              const patterns::PatternBank& bank,
                                              const SynthMaker& makeSynth, int sampleRate,
                                              const cli::FrameSink& sink,
                                              const SegmentLayout& layout = {});

}  // namespace kov::bench
