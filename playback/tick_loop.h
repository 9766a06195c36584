#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace kov::playback {

// The timing rule shared by the performance and the pattern preview: a tick
// runs on the first clock reading strictly past the due time, and the next
// due time counts from that reading, so lateness is never caught up.
// Readings wrap after 2^32 ms; all comparisons go through isPast().
class TickSchedule {
 public:
  // Due at once: the first reading after `now` runs a tick.
  void start(uint32_t now, uint32_t period) {
    due_ = now;
    period_ = period;
  }
  // Moves the due time (pause, resume, stop request).
  void setDue(uint32_t due) { due_ = due; }
  // True when a tick is due at `now`; the next one is then timed from `now`.
  bool take(uint32_t now) {
    if (!platform::isPast(now, due_)) return false;
    due_ = now + period_;
    return true;
  }
  uint32_t due() const { return due_; }
  uint32_t period() const { return period_; }
  // The first millisecond at which a tick can be due.
  uint32_t nextWakeMs() const { return due_ + 1; }

 private:
  uint32_t due_ = 0;
  uint32_t period_ = 0;
};

// Something stepped by a clock. The stepping is separate from the waiting:
// whoever drives it reads the clock, calls poll() and waits until
// nextWakeMs() — a precise sleep without a window (runTickLoop), a precise
// timer on the window's event loop in the GUI, a virtual clock in tests.
// Click handlers only move the due time, so a driver that waits must read
// nextWakeMs() again after every event it lets run.
class TickLoop {
 public:
  virtual ~TickLoop() = default;
  virtual bool running() const = 0;
  // Runs one tick when one is due at `now`; true when it did.
  virtual bool poll(uint32_t now) = 0;
  virtual uint32_t nextWakeMs() const = 0;
};

// Milliseconds from `now` until `wake`, 0 when it has passed (wrap-safe).
inline uint32_t msUntil(uint32_t wake, uint32_t now) {
  return platform::isPast(wake, now) ? wake - now : 0;
}

// Drives `loop` with `clock` until it stops running: poll, then sleep until
// the millisecond at which the next tick can be due. Whatever runs during
// the sleep (a virtual clock's scheduled clicks) is seen at the next poll.
void runTickLoop(TickLoop& loop, platform::Clock& clock);

}  // namespace kov::playback
