#include "playback/midi/frame_scheduler.h"

#include <algorithm>
#include <cmath>

namespace kov::midi {

void FrameScheduler::beginBlock(int64_t nowNs, int frames) {
  blockFrames_ = std::max(frames, 0);
  longestBlock_ = std::max(longestBlock_, blockFrames_);
  const double origin =
      static_cast<double>(nowNs) - static_cast<double>(blockStart_) * 1e9 / sampleRate_;
  if (!started_) {
    windowMin_ = previousMin_ = origin;
    windowStart_ = nowNs;
    started_ = true;
  } else if (nowNs - windowStart_ >=
             std::max(kPaceWindowNs, static_cast<int64_t>(kPaceWindowBlocks * 1e9 * longestBlock_ /
                                                          sampleRate_))) {
    previousMin_ = windowMin_;
    windowMin_ = origin;
    windowStart_ = nowNs;
  } else {
    windowMin_ = std::min(windowMin_, origin);
  }
  origin_ = std::min(windowMin_, previousMin_);
}

int FrameScheduler::frameFor(int64_t arrivalNs) {
  const double at = (static_cast<double>(arrivalNs) - origin_) * sampleRate_ / 1e9;
  int64_t target = static_cast<int64_t>(std::llround(at)) + longestBlock_;
  target = std::max({target, blockStart_, lastApplied_});
  if (target >= blockStart_ + blockFrames_) return blockFrames_;
  lastApplied_ = target;
  return static_cast<int>(target - blockStart_);
}

void FrameScheduler::endBlock() {
  blockStart_ += blockFrames_;
  blockFrames_ = 0;
}

}  // namespace kov::midi
