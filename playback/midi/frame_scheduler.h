#pragma once

#include <cstdint>

namespace kov::midi {

// Where inside an audio block a message takes effect. An audio driver asks
// for a block whenever its buffer has room, a whole block ahead of what is
// heard, so a message applied at the start of the next block would sound up
// to one block late: as much jitter as the block is long. Instead each
// message sounds one constant latency after it arrived, at the frame of that
// time. The frames' times come from the blocks themselves: a block is never
// asked for before its time, only after it (a busy machine, a server that
// takes several blocks at once), so the earliest of the recent callbacks
// gives the pace of the stream. Recent, because a stall of the output
// shifts the stream for good.
//
// Times are steady nanoseconds passed in by the caller; one thread (the
// audio callback's) uses it.
class FrameScheduler {
 public:
  explicit FrameScheduler(double sampleRate) : sampleRate_(sampleRate) {}

  // A block of `frames` frames is about to be rendered at `nowNs`.
  void beginBlock(int64_t nowNs, int frames);
  // The frame of the current block, 0 to its length, at which a message that
  // arrived at `arrivalNs` is applied (a delayed message: its arrival plus
  // the delay); the block's length when it belongs to a later block. Asked
  // in order of those times, a message never goes before the one ahead of
  // it.
  int frameFor(int64_t arrivalNs);
  // The current block is rendered.
  void endBlock();

  // The constant latency in frames: the longest block asked for so far, so a
  // message arriving just after a block began still finds its frame ahead.
  int latencyFrames() const { return longestBlock_; }
  int64_t framesRendered() const { return blockStart_; }

  // How long an early callback keeps setting the pace: at least half a
  // second and 16 of the longest blocks, so that a window holds enough
  // callbacks to find the earliest.
  static constexpr int64_t kPaceWindowNs = 500'000'000;
  static constexpr int kPaceWindowBlocks = 16;

 private:
  double sampleRate_;
  int64_t blockStart_ = 0;
  int blockFrames_ = 0;
  int longestBlock_ = 0;
  int64_t lastApplied_ = 0;
  // The steady time of frame 0 as the earliest callback tells it: the least
  // of the current window and the one before.
  double origin_ = 0;
  double windowMin_ = 0, previousMin_ = 0;
  int64_t windowStart_ = 0;
  bool started_ = false;
};

}  // namespace kov::midi
