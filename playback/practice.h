#pragma once

#include <cstdint>
#include <vector>

#include "playback/play_order.h"

namespace kov::playback {

inline constexpr int kKeys = 12;

// The keys a practice goes through, one per chorus: the first chorus in the
// song's own key, each one after it moved by `stepSemitones`, or, with
// `random`, each round of twelve choruses visiting every key once in an
// order drawn from `seed`, never the same key twice in a row. The draw is
// the program's own, so the same seed gives the same keys live and in an
// export on every machine.
class KeyPlan {
 public:
  KeyPlan() = default;
  KeyPlan(int stepSemitones, bool random, uint32_t seed);

  bool moves() const { return random_ || step_ != 0; }
  // Semitones up from the song's key, 0..11, of the chorus that begins after
  // `repeats` choruses; 0 for the first.
  int keyOf(int repeats);

 private:
  uint32_t draw();
  void drawRound();

  int step_ = 0;
  bool random_ = false;
  uint32_t state_ = 1;
  std::vector<int> drawn_{0};
};

// The play order of a loop over bars `from`..`to` (0-based, inclusive):
// `countIn` count bars (0..2), then the bars over and over without a count
// bar between the passes. The order holds `passes` passes (1..3) and an end
// mark; a longer loop, or one that runs until it is stopped, is played by
// stepping back one pass from the third (the transport does this), so every
// entry's next entry is what will really be played. Returns false for bars
// outside the chart or `to` before `from`.
bool BuildLoopOrder(int from, int to, int passes, int countIn, PlayOrder& order);

// How many passes a loop's order holds for a loop played `times` times (0:
// until it is stopped).
int loopPassesHeld(int times);

}  // namespace kov::playback
