#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace kov::playback {

// A tick period of K / T milliseconds, kept as the fraction so that no
// rounding accumulates over a song.
struct TickPeriod {
  uint32_t numerator = 0;    // K
  uint32_t denominator = 1;  // T, never 0
  uint32_t wholeMs() const { return numerator / denominator; }
  double ms() const { return static_cast<double>(numerator) / denominator; }
};

// The timing rule shared by the performance and the pattern preview. The due
// times are exact (whole milliseconds plus a fraction of 1/T ms) and advance
// by exactly one period per tick, so the ticks keep K / T on average; a tick
// runs on the first clock reading strictly past its due time, so it is never
// early. A tick more than one period late re-anchors the schedule to its
// reading instead of being followed by catch-up ticks. Readings wrap after
// 2^32 ms; all comparisons go through isPast() or a signed difference.
class TickSchedule {
 public:
  // Due at once: the first reading after `now` runs a tick.
  void start(uint32_t now, TickPeriod period) {
    period_ = period;
    if (period_.denominator == 0) period_.denominator = 1;
    setDue(now);
  }
  void start(uint32_t now, uint32_t periodMs) { start(now, TickPeriod{periodMs, 1}); }
  // Moves the due time to exactly `due` (the pause hold).
  void setDue(uint32_t due) {
    dueMs_ = due;
    dueFraction_ = 0;
  }
  // The next tick one period after `now` (resume, stop request).
  void retime(uint32_t now) {
    setDue(now);
    advance();
  }
  // A new tempo: the tick now running keeps its length, the next ones take
  // the new period. The fraction of the due time is carried over to the new
  // denominator, rounded up so that no tick comes early.
  void setPeriod(TickPeriod period) {
    if (period.denominator == 0) period.denominator = 1;
    const uint64_t scaled = static_cast<uint64_t>(dueFraction_) * period.denominator;
    dueFraction_ = static_cast<uint32_t>((scaled + period_.denominator - 1) / period_.denominator);
    if (dueFraction_ >= period.denominator) {
      dueFraction_ -= period.denominator;
      ++dueMs_;
    }
    period_ = period;
  }
  // True when a tick is due at `now`; the due time then moves on one period.
  bool take(uint32_t now) {
    if (!platform::isPast(now, dueMs_)) return false;
    // How late this tick runs, in 1/T ms.
    const int64_t late =
        static_cast<int64_t>(static_cast<int32_t>(now - dueMs_)) * period_.denominator -
        dueFraction_;
    if (late > static_cast<int64_t>(period_.numerator)) setDue(now);
    advance();
    return true;
  }
  // The due time in whole milliseconds; its fraction is below 1 ms.
  uint32_t due() const { return dueMs_; }
  TickPeriod period() const { return period_; }
  // The first millisecond at which a tick can be due.
  uint32_t nextWakeMs() const { return dueMs_ + 1; }

 private:
  void advance() {
    dueMs_ += period_.numerator / period_.denominator;
    dueFraction_ += period_.numerator % period_.denominator;
    if (dueFraction_ >= period_.denominator) {
      dueFraction_ -= period_.denominator;
      ++dueMs_;
    }
  }

  uint32_t dueMs_ = 0;
  uint32_t dueFraction_ = 0;  // in 1/T ms, below T
  TickPeriod period_{};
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
