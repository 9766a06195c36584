#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "render/block_store.h"
#include "render/effect_units.h"
#include "render/mixer.h"
#include "render/note_renderer.h"

namespace kov::render {

// The output of a render in runs of chunks, three runs at a time: one whose
// chunks are struck and queued to the mixer, the one before it mixed on the
// mix helpers meanwhile, and the one before that, mixed, whose effects run
// meanwhile; then it goes to the sink.
class RunPipeline {
 public:
  static constexpr uint64_t kChunkFrames = 4096;  // go to the sink at a time
  static constexpr size_t kRunChunks = 8;         // the effects run over at a time
  static constexpr uint64_t kRunFrames = kRunChunks * kChunkFrames;

  using Sink = std::function<void(std::span<const float> interleaved)>;
  // `shares`: the reverb share of each bus after the first (see
  // NoteRenderer::busShares()); `ended(tag)` for each strike the mixer has
  // mixed to its end.
  RunPipeline(Mixer& mixer, const std::vector<ChannelShare>& shares,
              std::function<void(size_t tag)> ended)
      : mixer_(mixer), shares_(shares), ended_(std::move(ended)) {}

  // A render from its first chunk, its sends through `effects` (none: no
  // effects) into `sink`.
  void start(EffectUnits* effects, Sink sink);
  // Whether the next chunk starts a run.
  bool runStarts() const { return queuedFrames_ == 0; }
  // The next chunk's outputs, silent: interleaved stereo, kChunkFrames
  // frames of each; the mix is bus 0.
  float* mix() { return runs_[run_].mix.data() + queuedFrames_ * 2; }
  float* sends() { return runs_[run_].sends.data() + queuedFrames_ * 2; }
  // The outputs of every bus, for the mixer.
  std::span<float* const> buses();
  // The chunk is queued: `sounding` of its frames go to the sink. A run
  // full goes to be mixed.
  void queued(uint64_t sounding);
  // Waits for the run being mixed, which then goes on as it is.
  void land();
  // The run being queued is dropped, to be queued again.
  void dropRun();
  // The effects of the runs begun go to their end; the runs from here on
  // have none.
  void stopEffects();
  // After the last chunk: everything goes to the sink.
  void finish();

 private:
  struct Run {
    std::vector<float> mix, sends;                    // sends: reverb, then chorus
    std::array<std::vector<float>, kMaxBuses> buses;  // made when first used
    uint64_t frames = 0;                              // queued
    uint64_t sounding = 0;                            // of them, to the sink
  };
  void hand();
  void emit();

  Mixer& mixer_;
  const std::vector<ChannelShare>& shares_;
  std::function<void(size_t)> ended_;
  EffectUnits* effects_ = nullptr;
  Sink sink_;
  std::array<Run, 3> runs_;
  size_t run_ = 0;  // being queued
  uint64_t queuedFrames_ = 0;
  bool flying_ = false;   // the run before is being mixed
  bool pending_ = false;  // and the one before that has its effects running
  std::array<float*, kMaxBuses> busOut_{};
};

}  // namespace kov::render
