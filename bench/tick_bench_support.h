#pragma once

// What both tick-timing benches share: a port that only counts, a loop
// wrapper that stamps when each tick began, and the figures' arithmetic.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "playback/midi/midi_out_port.h"
#include "playback/tick_loop.h"

namespace kov::bench {

using Steady = std::chrono::steady_clock;

class CountingPort final : public midi::MidiOutPort {
 public:
  void send(uint32_t) override { ++words; }
  long words = 0;
};

// Notes the steady time at which every tick began (what it sends, it sends
// first, so drawing after it does not blur the figure) and counts the polls.
class TimedLoop final : public playback::TickLoop {
 public:
  explicit TimedLoop(playback::TickLoop& inner) : inner_(&inner) {}
  bool running() const override { return inner_->running(); }
  bool poll(uint32_t now) override {
    ++polls;
    const Steady::time_point began = Steady::now();
    const bool ran = inner_->poll(now);
    if (ran) ticks.push_back(began);
    return ran;
  }
  uint32_t nextWakeMs() const override { return inner_->nextWakeMs(); }
  std::vector<Steady::time_point> ticks;
  long polls = 0;

 private:
  playback::TickLoop* inner_;
};

inline double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

// Nearest-rank percentile of sorted values.
inline double percentile(const std::vector<double>& sorted, double p) {
  const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
  return sorted[std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
}

}  // namespace kov::bench
