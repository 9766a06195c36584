#pragma once

#include <cstdint>
#include <optional>

#include "playback/midi/key_order.h"

namespace kov::midi {

// Where a word for the ALSA sequencer goes: straight to the subscribers, as
// every word of a performance without delays does, or onto the port's
// queue at an absolute time of the queue's own clock.
struct SeqPlacement {
  bool queued = false;
  int64_t queueNs = 0;  // when queued
};

// The sequencer port's rule. A word without a delay goes straight out
// unless something of its key (or, for a word that is not a note, of its
// channel) may still wait on the queue; then it is queued behind it. A
// delayed word is queued at the queue's time plus its delay, never before
// a word queued earlier for its key or channel. The order is kept in the
// queue's own time, read when a word is queued, so that two clocks never
// decide it; the steady clock only says when the queue has surely played
// what was put on it. Events of one queue time go out in the order queued.
class SeqSchedule {
 public:
  // After a queued word's time, how long before words of its key go
  // straight out again: the queue's timer may run a little behind.
  static constexpr int64_t kSettleNs = 20'000'000;

  // `queueNow` reads the queue's clock; it is asked only when a word is to
  // be queued, and nullopt (it could not be read) sends the word at once.
  template <typename QueueNow>
  SeqPlacement place(uint32_t word, uint32_t delayUs, int64_t steadyNs, QueueNow&& queueNow) {
    if (delayUs == 0 && busyUntil_.earliest(word) < steadyNs) return {};
    const std::optional<int64_t> now = queueNow();
    if (!now) return {};
    const int64_t at = queued_.place(word, *now + static_cast<int64_t>(delayUs) * 1000);
    const int64_t settled = steadyNs + (at - *now) + kSettleNs;
    busyUntil_.place(word, settled);
    if (settled > quietAfter_) quietAfter_ = settled;
    return {true, at};
  }

  // The steady time after which nothing put on the queue can still wait.
  int64_t quietAfterNs() const { return quietAfter_; }

 private:
  KeyOrder queued_;     // in the queue's time
  KeyOrder busyUntil_;  // in steady time
  int64_t quietAfter_ = 0;
};

}  // namespace kov::midi
