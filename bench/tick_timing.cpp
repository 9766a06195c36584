// Plays a short song at several tempo rows through the real tick loop (steady
// clock, precise sleep, a port that only counts) and prints, for each, how
// far the tempo heard is from the tempo of the label (K / T ms a tick), how
// late the ticks came against their exact times, and how much processor time
// the loop used.
//
//   tick_timing [--ordinary] [--bars N] [--band STYLE [--choruses N]]
//
// N bars (a multiple of 4, default 4) after the count bar at each row. The
// loop runs under TimingPriority, as the window's performance does, where
// the user's limits allow it; --ordinary measures it without. With --band
// the song is played at the fastest tick twice in the same run, without
// and with the band in STYLE, N choruses (default 6: with 72 bars the
// longest song there is), so the band's cost shows in the lateness.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "patterns/pattern_bank.h"
#include "platform/clock.h"
#include "playback/band_style.h"
#include "playback/midi/midi_out_port.h"
#include "playback/tick_loop.h"
#include "playback/timing_priority.h"
#include "playback/transport.h"
#include "playback/transport_view.h"
#include "song/song.h"
#include "song/tempo_table.h"
#include "tick_bench_support.h"

using namespace kov;
using namespace kov::bench;

namespace {

struct Row {
  int tempoRow;
  int count;  // 4: K = 5000; 3: K = 3666
};

struct Result {
  playback::TickPeriod period;
  size_t ticks = 0;
  double played = 0;   // ms from the first tick to the last
  double exact = 0;    // ms the same ticks take at exactly K / T
  double lateP99 = 0;  // ms a tick came after its exact time
  double lateMax = 0;
  double intervalMin = 0, intervalMax = 0;
  double wall = 0, cpu = 0;
};

Result play(const Row& row, int bars, const char* band = nullptr, int choruses = 1) {
  song::Song song;
  song.settings.endBar = static_cast<int16_t>(bars);
  song.settings.playFrom = 1;
  song.settings.playTo = static_cast<int16_t>(bars);
  song.settings.choruses = static_cast<int16_t>(choruses);
  if (band != nullptr) {
    song.band.on = true;
    song.band.style = band;
  }
  song.settings.tempoIndex = static_cast<int16_t>(row.tempoRow);
  song.settings.pattern = 1;
  song.settings.countMode = 1;
  for (int bar = 0; bar < bars; ++bar) {
    song.chart.cells[static_cast<size_t>(bar * 4)] = harmony::ChordCell{
        static_cast<uint8_t>(1 + (bar * 5) % 12), static_cast<uint8_t>(bar % 2), 0, 1, 0, 0, 0, 0};
    // A change in the middle of every other bar, with an on-bass, gives the
    // band's line more to do.
    if (band != nullptr && bar % 2 == 1) {
      song.chart.cells[static_cast<size_t>(bar * 4 + 2)] =
          harmony::ChordCell{static_cast<uint8_t>(1 + (bar * 7) % 12), 0, 0, 1, 0, 0, 0,
                             static_cast<uint8_t>(1 + (bar * 3) % 12)};
    }
  }
  patterns::PatternBank bank;
  auto& pattern = bank.slots[1];
  pattern.name = "bench";
  pattern.count = static_cast<uint8_t>(row.count);
  for (int s = 0; s < patterns::kSteps; s += 6)
    pattern.steps[static_cast<size_t>(s)] = s % 12 ? 128 : 100;

  CountingPort port;
  playback::StoredTransportView view;
  playback::Transport transport(song, bank, port, view);
  platform::SteadyClock clock;
  TimedLoop loop(transport);

  const double cpuBefore = cpuSeconds();
  const Steady::time_point wallBefore = Steady::now();
  if (transport.clickStart(clock.nowMs()) != playback::StartClick::kStarted) {
    std::fprintf(stderr, "the bench song did not start\n");
    std::exit(1);
  }
  playback::runTickLoop(loop, clock);

  Result r;
  r.wall = std::chrono::duration<double>(Steady::now() - wallBefore).count();
  r.cpu = cpuSeconds() - cpuBefore;
  r.period = transport.tickPeriod();
  r.ticks = loop.ticks.size();
  const double period = r.period.ms();
  auto sinceFirst = [&](size_t i) {
    return std::chrono::duration<double, std::milli>(loop.ticks[i] - loop.ticks.front()).count();
  };
  r.played = sinceFirst(r.ticks - 1);
  r.exact = static_cast<double>(r.ticks - 1) * period;

  // Lateness against the exact grid through the first tick, whose own
  // lateness (under a millisecond) is the grid's origin.
  std::vector<double> late;
  std::vector<double> intervals;
  for (size_t i = 0; i < r.ticks; ++i) {
    late.push_back(sinceFirst(i) - static_cast<double>(i) * period);
    if (i > 0) intervals.push_back(sinceFirst(i) - sinceFirst(i - 1));
  }
  std::sort(late.begin(), late.end());
  std::sort(intervals.begin(), intervals.end());
  r.lateP99 = percentile(late, 0.99);
  r.lateMax = late.back();
  r.intervalMin = intervals.front();
  r.intervalMax = intervals.back();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  bool priority = true;
  int bars = 4;
  const char* band = nullptr;
  int choruses = 6;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ordinary") == 0) {
      priority = false;
    } else if (std::strcmp(argv[i], "--bars") == 0 && i + 1 < argc) {
      bars = std::clamp(std::atoi(argv[++i]) / 4 * 4, 4, 72);
    } else if (std::strcmp(argv[i], "--band") == 0 && i + 1 < argc) {
      band = argv[++i];
    } else if (std::strcmp(argv[i], "--choruses") == 0 && i + 1 < argc) {
      choruses = std::clamp(std::atoi(argv[++i]), 1, 6);
    } else {
      std::fprintf(stderr,
                   "usage: tick_timing [--ordinary] [--bars N] [--band STYLE [--choruses N]]\n");
      return 2;
    }
  }

  std::optional<playback::TimingPriority> raised;
  if (priority) raised.emplace();
  std::printf("scheduling: %s\n", raised && raised->raised() ? "real-time (TimingPriority raised)"
                                  : priority ? "ordinary (TimingPriority not allowed)"
                                             : "ordinary");
  if (band != nullptr && playback::bandStyleNamed(band) == nullptr) {
    std::fprintf(stderr, "tick_timing: no band style %s\n", band);
    return 2;
  }
  if (band != nullptr) {
    std::printf("%d bars, %d choruses at the fastest tick, without and with the band (%s)\n", bars,
                choruses, band);
  } else {
    std::printf(
        "%d bars and the count bar at each tempo; lateness is against the exact tick times\n",
        bars);
  }
  std::printf("%5s %5s %9s %6s %10s %10s %9s %9s %9s %15s %8s\n", "tempo", "K", "K/T ms", "ticks",
              "played s", "exact s", "error %", "late p99", "late max", "interval range", "cpu %");

  // The slowest and the fastest rows, the common middle, with both constants.
  const Row rows[] = {{0, 4}, {14, 4}, {14, 3}, {24, 4}, {34, 3}, {45, 4}, {45, 3}};
  // With the band: the fastest row and constant, first without it.
  const Row fastest[] = {{45, 3}, {45, 3}};
  double worst = 0;
  double p99[2] = {0, 0};
  int run = 0;
  for (const Row& row :
       band != nullptr ? std::span<const Row>(fastest) : std::span<const Row>(rows)) {
    const bool withBand = band != nullptr && run == 1;
    const Result r =
        band != nullptr ? play(row, bars, withBand ? band : nullptr, choruses) : play(row, bars);
    if (band != nullptr) {
      p99[run] = r.lateP99;
      std::printf("%s ", withBand ? "band on " : "band off");
    }
    ++run;
    const double error = 100.0 * (r.played / r.exact - 1.0);
    worst = std::max(worst, std::abs(error));
    std::printf("%5d %5u %9.3f %6zu %10.3f %10.3f %+9.4f %6.3f ms %6.3f ms %6.2f-%6.2f ms %7.3f\n",
                song::tempoOfRow(row.tempoRow), r.period.numerator, r.period.ms(), r.ticks,
                r.played / 1000.0, r.exact / 1000.0, error, r.lateP99, r.lateMax, r.intervalMin,
                r.intervalMax, 100.0 * r.cpu / r.wall);
  }
  std::printf("largest tempo error %.4f %%\n", worst);
  if (band != nullptr) {
    std::printf("late p99 with the band %+.3f ms against without it\n", p99[1] - p99[0]);
  }
  return 0;
}
