#include "playback/midi/clip_guard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kov::midi {
namespace {

// Blocks of live play that pile up past full scale are lowered before they
// leave, and what follows stays lowered until the next song; quiet blocks
// are left as they are.
TEST(ClipGuard, ABlockThatWouldClipIsLoweredAndSoIsWhatFollows) {
  const float ceiling = static_cast<float>(std::pow(10.0, kLiveCeilingDbfs / 20));
  struct Block {
    float peak;            // of the block as the synthesizer made it
    float gainAfter;       // in force once it has passed
    bool newSong = false;  // restarted before it
  };
  const Block blocks[] = {
      {0.5f, 1.0f},            // quiet: untouched
      {ceiling, 1.0f},         // at the ceiling: untouched
      {1.6f, ceiling / 1.6f},  // past full scale: to the ceiling
      {0.2f, ceiling / 1.6f},  // quiet again: stays lowered
      {1.2f, ceiling / 1.6f},  // loud, but under the ceiling at that gain
      {2.4f, ceiling / 2.4f},  // louder still: lowered further
      {0.5f, 1.0f, true},      // the next song: its own level
      {1.2f, ceiling / 1.2f},  // lowered only as far as it needs
  };
  ClipGuard guard;
  for (const Block& b : blocks) {
    SCOPED_TRACE(b.peak);
    if (b.newSong) {
      guard.restart();
      EXPECT_FLOAT_EQ(guard.gain(), 1.0f);
    }
    std::vector<float> left(256), right(256);
    for (size_t i = 0; i < left.size(); ++i) {
      left[i] = b.peak * std::sin(static_cast<float>(i) * 0.3f);
      right[i] = i == 100 ? -b.peak : 0.0f;
    }
    guard.apply(left.data(), right.data(), static_cast<int>(left.size()));
    float out = 0;
    for (size_t i = 0; i < left.size(); ++i) {
      out = std::max({out, std::fabs(left[i]), std::fabs(right[i])});
    }
    EXPECT_FLOAT_EQ(guard.gain(), b.gainAfter);
    EXPECT_LE(out, ceiling * (1 + 1e-6f));
    EXPECT_NEAR(out, b.peak * b.gainAfter, 1e-5f);
  }
}

}  // namespace
}  // namespace kov::midi
