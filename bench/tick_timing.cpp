// Plays a song through the real tick loop (steady clock, precise sleep, a
// port that only counts) and prints how evenly the ticks came and how much
// processor time the loop used.
//
//   tick_timing [--ordinary] [choruses]
//
// 16 bars at tempo 120 per chorus (default 1). The loop runs under
// TimingPriority, as the window's performance does, where the user's limits
// allow it; --ordinary measures it without.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "patterns/pattern_bank.h"
#include "platform/clock.h"
#include "playback/midi/midi_out_port.h"
#include "playback/tick_loop.h"
#include "playback/timing_priority.h"
#include "playback/transport.h"
#include "playback/transport_view.h"
#include "song/song.h"
#include "tick_bench_support.h"

using namespace kov;
using namespace kov::bench;

int main(int argc, char** argv) {
  bool priority = true;
  int choruses = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ordinary") == 0) {
      priority = false;
    } else {
      choruses = std::clamp(std::atoi(argv[i]), 1, 6);
    }
  }

  song::Song song;
  song.settings.endBar = 16;
  song.settings.playFrom = 1;
  song.settings.playTo = 16;
  song.settings.choruses = static_cast<int16_t>(choruses);
  song.settings.tempoIndex = 14;  // 120
  song.settings.pattern = 1;
  song.settings.countMode = 1;
  for (int bar = 0; bar < 16; ++bar) {
    song.chart.cells[static_cast<size_t>(bar * 4)] = harmony::ChordCell{
        static_cast<uint8_t>(1 + (bar * 5) % 12), static_cast<uint8_t>(bar % 2), 0, 1, 0, 0, 0, 0};
  }
  patterns::PatternBank bank;
  auto& pattern = bank.slots[1];
  pattern.name = "bench";
  pattern.count = 4;
  for (int s = 0; s < patterns::kSteps; s += 6)
    pattern.steps[static_cast<size_t>(s)] = s % 12 ? 128 : 100;

  CountingPort port;
  playback::StoredTransportView view;
  playback::Transport transport(song, bank, port, view);
  platform::SteadyClock clock;
  TimedLoop loop(transport);

  std::optional<playback::TimingPriority> raised;
  if (priority) raised.emplace();

  const double cpuBefore = cpuSeconds();
  const Steady::time_point wallBefore = Steady::now();
  if (transport.clickStart(clock.nowMs()) != playback::StartClick::kStarted) {
    std::fprintf(stderr, "the bench song did not start\n");
    return 1;
  }
  playback::runTickLoop(loop, clock);
  const double wall = std::chrono::duration<double>(Steady::now() - wallBefore).count();
  const double cpu = cpuSeconds() - cpuBefore;

  std::vector<double> intervals;
  for (size_t i = 1; i < loop.ticks.size(); ++i) {
    intervals.push_back(
        std::chrono::duration<double, std::milli>(loop.ticks[i] - loop.ticks[i - 1]).count());
  }
  std::sort(intervals.begin(), intervals.end());
  const double ideal = static_cast<double>(transport.tickPeriod()) + 1.0;

  std::printf("scheduling: %s\n", raised && raised->raised() ? "real-time (TimingPriority raised)"
                                  : priority ? "ordinary (TimingPriority not allowed)"
                                             : "ordinary");
  std::printf("bars %zu, ticks %zu, tick period %u ms, ideal interval %.3f ms, messages %ld\n",
              loop.ticks.size() / 48, loop.ticks.size(), transport.tickPeriod(), ideal, port.words);
  std::printf("%-8s %10s %12s\n", "", "interval", "deviation");
  const struct {
    const char* name;
    double value;
  } rows[] = {{"min", intervals.front()},
              {"median", percentile(intervals, 0.5)},
              {"p99", percentile(intervals, 0.99)},
              {"max", intervals.back()}};
  for (const auto& r : rows) {
    std::printf("%-8s %8.3f ms %+9.3f ms\n", r.name, r.value, r.value - ideal);
  }
  std::printf("polls per tick %.2f\n", static_cast<double>(loop.polls) / loop.ticks.size());
  std::printf("playing %.2f s, cpu %.4f s: %.3f%% of one core\n", wall, cpu, 100.0 * cpu / wall);
  return 0;
}
