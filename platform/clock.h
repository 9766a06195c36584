#pragma once

#include <cstdint>

namespace kov::platform {

// A millisecond clock that wraps after 2^32 ms, like the system tick count
// the player is built around. Compare readings only through isPast().
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t nowMs() = 0;
  // Blocks until the clock has reached `ms` or later (a precise wait).
  virtual void sleepUntil(uint32_t ms) = 0;
};

// True when `now` lies strictly after `due`, safe across the wrap as long as
// the two are less than 2^31 ms apart.
inline bool isPast(uint32_t now, uint32_t due) {
  return static_cast<int32_t>(now - due) > 0;
}

// The real clock: steady time since the first call.
class SteadyClock final : public Clock {
 public:
  uint32_t nowMs() override;
  void sleepUntil(uint32_t ms) override;
};

}  // namespace kov::platform
