#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/clock.h"

namespace kov::test {

// A clock that only moves when waited on: sleepUntil() jumps to the wanted
// time, running on the way any action scheduled at a time up to it (a stop
// click at 1234 ms, say). An action sees the clock at its own time.
//
// How an action ends the wait is chosen at construction. kAtTarget: the
// sleep goes on to the wanted time, as a plain sleep would. kOnAction: the
// sleep ends at the action's time, as a window's event loop wakes for a
// click, so a loop driven by the clock sees a due time the action moved.
class VirtualClock final : public platform::Clock {
 public:
  enum class Wake { kAtTarget, kOnAction };

  explicit VirtualClock(uint32_t start = 0, Wake wake = Wake::kAtTarget)
      : start_(start), now_(start), wake_(wake) {}

  uint32_t nowMs() override { return now_; }

  void sleepUntil(uint32_t ms) override {
    while (!actions_.empty()) {
      auto first = actions_.begin();
      uint32_t at = start_ + first->first;
      if (platform::isPast(at, ms)) break;
      if (platform::isPast(at, now_)) now_ = at;
      auto action = std::move(first->second);
      actions_.erase(first);
      action();
      if (wake_ == Wake::kOnAction && !hasPendingAt(at)) return;
    }
    if (platform::isPast(ms, now_)) now_ = ms;
  }

  // Runs `action` once the clock reaches `at` (absolute time).
  void at(uint32_t at, std::function<void()> action) {
    actions_.emplace(at - start_, std::move(action));
  }
  void advance(uint32_t ms) { now_ += ms; }
  bool hasPending() const { return !actions_.empty(); }

 private:
  bool hasPendingAt(uint32_t at) const {
    return !actions_.empty() && actions_.begin()->first == at - start_;
  }

  uint32_t start_;
  uint32_t now_;
  Wake wake_;
  // Keyed by the offset from the start, so ordering survives the clock's wrap.
  std::multimap<uint32_t, std::function<void()>> actions_;
};

}  // namespace kov::test
