#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kov::midi {

// The highest sample live play sends to the audio output: just under full
// scale, where a sound server's conversion to 16 bits would clip.
inline constexpr double kLiveCeilingDbfs = -0.1;

// Where live play lowers its level so that no sample reaches full scale:
// once a block would pass the ceiling, that block and every one after it
// play lower by what brings its peak to the ceiling. It is found before the
// block leaves, so nothing at full scale ever does; the level does not come
// back up, so the song does not pump, until the next song restarts it.
// apply() runs on the audio thread, gain() and restart() anywhere.
class ClipGuard {
 public:
  void apply(float* left, float* right, int frames) {
    if (restart_.exchange(false, std::memory_order_relaxed)) gain_ = 1;
    float peak = 0;
    for (int i = 0; i < frames; ++i) {
      peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    const auto ceiling = static_cast<float>(std::pow(10.0, kLiveCeilingDbfs / 20));
    if (peak * gain_ > ceiling) gain_ = ceiling / peak;
    lowered_.store(gain_, std::memory_order_relaxed);
    if (gain_ == 1.0f) return;
    for (int i = 0; i < frames; ++i) {
      left[i] *= gain_;
      right[i] *= gain_;
    }
  }
  // A song starts: the level the last one was lowered to goes from the
  // next block on.
  void restart() {
    lowered_.store(1, std::memory_order_relaxed);
    restart_.store(true, std::memory_order_relaxed);
  }
  // The gain in force, 1 while nothing has been lowered.
  float gain() const { return lowered_.load(std::memory_order_relaxed); }

 private:
  float gain_ = 1;
  std::atomic<float> lowered_{1};
  std::atomic<bool> restart_{false};
};

}  // namespace kov::midi
