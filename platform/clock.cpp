#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace kov::platform {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

SteadyTime epoch() {
  static const SteadyTime start = std::chrono::steady_clock::now();
  return start;
}

// Milliseconds since the first reading, not wrapped.
uint64_t elapsedMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - epoch())
                                   .count());
}

}  // namespace

uint32_t SteadyClock::nowMs() {
  return static_cast<uint32_t>(elapsedMs());
}

void SteadyClock::sleepUntil(uint32_t ms) {
  // One reading: the 32-bit time of the caller and the wake-up target come
  // from the same millisecond.
  const uint64_t elapsed = elapsedMs();
  const auto now = static_cast<uint32_t>(elapsed);
  if (!isPast(ms, now)) return;
  // Wake exactly when the millisecond `ms` begins on the steady clock.
  const uint64_t target = elapsed + static_cast<uint32_t>(ms - now);
  std::this_thread::sleep_until(epoch() + std::chrono::milliseconds(target));
}

}  // namespace kov::platform
