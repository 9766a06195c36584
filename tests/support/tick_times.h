#pragma once

#include <cstdint>
#include <vector>

#include "playback/tick_loop.h"

namespace kov::test {

// Wraps a tick loop and notes the clock reading of every tick it runs.
class TickTimes final : public playback::TickLoop {
 public:
  explicit TickTimes(playback::TickLoop& inner) : inner_(&inner) {}
  bool running() const override { return inner_->running(); }
  bool poll(uint32_t now) override {
    const bool ran = inner_->poll(now);
    if (ran) times.push_back(now);
    return ran;
  }
  uint32_t nextWakeMs() const override { return inner_->nextWakeMs(); }
  std::vector<uint32_t> times;

 private:
  playback::TickLoop* inner_;
};

}  // namespace kov::test
