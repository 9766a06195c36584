#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "playback/midi/port_open.h"
#include "render/jobs.h"
#include "render/note_plan.h"

namespace kov::render {

struct OfflineSynthOptions {
  std::string soundfont;  // "" = findSoundfont()
  double sampleRate = 44100;
  // Memory for notes kept for reuse. Once it is taken, further notes are
  // played on the synthesizer itself until kept ones are no longer needed.
  size_t noteMemoryBytes = size_t{80} << 20;
  unsigned jobs = 0;  // the export's thread budget (see Jobs)
};

// How a render sounded its notes.
struct OfflineRenderStats {
  uint64_t notes = 0;         // struck in the performance
  uint64_t rendered = 0;      // rendered on their own, then kept
  uint64_t reused = 0;        // sounded from a kept rendering
  uint64_t direct = 0;        // played on the synthesizer among the others
  size_t peakNoteMemory = 0;  // bytes of kept renderings at the most
};

// The built-in synthesizer rendering a whole performance to audio, many times
// faster than it plays. A backing track strikes the same notes over and over,
// so each distinct note (channel, program, key, velocity and how many blocks
// it is held) is rendered once on its own by FluidSynth, dry and with what
// it sends to the reverb and the chorus kept apart, and mixed in wherever it
// is struck; the sends are summed over the song and one reverb and one
// chorus run over the sums from the performance's first frame (see
// EffectUnits), as in one synthesizer playing the whole song. The
// synthesizer's voices do not interact but for the slot each takes, whose
// last voice's output levels a new voice fades in from over its first
// block: the slots are followed as one synthesizer would give them out, and
// each strike's first block made to match. Notes whose voices cut others
// (exclusive classes), and notes beyond the memory for kept ones, are played on a synthesizer of
// the usual kind among the performance's program changes, as live play does; it runs from the
// performance's first frame, so its effects sweep in step too. A song whose kept notes would sound
// more voices at once than one synthesizer has, which then cuts the oldest, is played on such a
// synthesizer alone from the chunks where that starts on, the song before them played into it
// unheard: no mix of kept notes can cut as it does. Every message takes effect where FluidSynth
// would apply it: at the first 64-frame block boundary at or after its frame.
class OfflineSynth {
 public:
  static std::unique_ptr<OfflineSynth> open(const OfflineSynthOptions& options,
                                            midi::OpenError& error);
  ~OfflineSynth();
  OfflineSynth(const OfflineSynth&) = delete;
  OfflineSynth& operator=(const OfflineSynth&) = delete;

  double sampleRate() const;
  const std::string& soundfont() const;

  // Interleaved stereo frames, left first, full scale at 1.0 and nothing
  // clipped yet.
  using FrameSink = std::function<void(std::span<const float> interleaved)>;

  // Renders the first `frames` frames of the performance `messages` (in the
  // order sent, frames never decreasing) into `sink`, 4096 frames at a time.
  void render(std::span<const TimedMessage> messages, uint64_t frames, const FrameSink& sink);

  // Of the last render.
  const OfflineRenderStats& stats() const;

  // While `stop` is given, a render ends at the next chunk once it is set
  // (from any thread), the frames it gave so far all it gives: a
  // measurement no longer wanted. The next render is as any other.
  void setStop(const std::atomic<bool>* stop);

 private:
  struct Impl;
  explicit OfflineSynth(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kov::render
