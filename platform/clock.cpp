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

}  // namespace

uint32_t SteadyClock::nowMs() {
  auto elapsed = std::chrono::steady_clock::now() - epoch();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SteadyClock::sleepUntil(uint32_t ms) {
  uint32_t now = nowMs();
  if (!isPast(ms, now)) return;
  // Wake exactly when the millisecond `ms` begins on the steady clock.
  uint64_t base = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                            epoch())
          .count());
  uint64_t target = base + static_cast<uint32_t>(ms - now);
  std::this_thread::sleep_until(epoch() + std::chrono::milliseconds(target));
}

}  // namespace kov::platform
