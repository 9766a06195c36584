#pragma once

#include <algorithm>
#include <cstddef>

#include "platform/cores.h"

namespace kov::render {

// The one thread budget of an export: `count` threads (0: the cores the
// process may use), from which every stage that spreads its work takes its
// width. The stages of one thread each (the reverb, the chorus, the
// loudness, the file's coder) run beside them in a pipeline, each waiting
// for the one before most of the time.
struct Jobs {
  unsigned count = 0;

  unsigned total() const { return count > 0 ? count : platform::usableCores(); }
  // Threads that mix kept notes beside the render's own; more than six
  // were not found to help.
  size_t mixHelpers() const { return std::min<size_t>(total() - 1, 6); }
  // Cores of a synthesizer playing a whole song.
  int synthCores() const { return static_cast<int>(std::min(total(), 8u)); }
  // Threads of the true-peak measurement, which runs while the render does.
  size_t peakThreads() const { return std::clamp<size_t>(total() / 2, 1, 4); }
};

}  // namespace kov::render
