// Plays one song twice, first through the window-free tick loop (steady
// clock, precise sleep) and then through the main window itself (Cmd_start,
// the precise timer on the window's event loop, every notification drawn),
// and prints how evenly the ticks came and how much processor time each run
// used, side by side. Both runs send to a port that only counts.
//
//   QT_QPA_PLATFORM=offscreen tick_timing_gui [--bars N] [--rounds R] [--window-only]
//
// N bars (4..72, a multiple of 4, default 28 so the window turns a page) at
// tempo 120, a chord on the first and third beat of every bar, the count
// clicking throughout. With R rounds (default 1) the two runs alternate R
// times and the figures cover all of them, so a change in the machine's
// load weighs on both alike.

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui_support/fonts.h"
#include "main_window/controls.h"
#include "main_window/f_main.h"
#include "main_window/marker_panel.h"
#include "main_window/performance.h"
#include "main_window/settings_panel.h"
#include "patterns/pattern_bank.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "playback/midi/midi_out_port.h"
#include "playback/tick_loop.h"
#include "playback/timing_priority.h"
#include "playback/transport.h"
#include "playback/transport_view.h"
#include "song/song.h"
#include "tick_bench_support.h"

namespace {

using namespace kov;
using namespace kov::bench;

// Nobody answers during a bench; messages are kept for a failed start.
class QuietPrompter final : public platform::Prompter {
 public:
  void message(const std::string& text) override { messages.push_back(text); }
  bool askYesNo(const std::string&) override { return false; }
  std::string askOpenPath(const std::string&, const std::string&) override { return {}; }
  std::string askSavePath(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::vector<std::string> messages;
};

// Counts the paint events of the window's controls, to show that drawing
// happened during the run.
class PaintCounter final : public QObject {
 public:
  long paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

// What one run leaves: the intervals between its ticks and what it cost.
struct Run {
  std::vector<double> intervals;
  playback::TickPeriod period;
  double wall = 0, cpu = 0;
  long messages = 0;
  long paints = -1;  // -1: no window
  size_t ticks = 0;

  void add(const Run& r) {
    intervals.insert(intervals.end(), r.intervals.begin(), r.intervals.end());
    period = r.period;
    wall += r.wall;
    cpu += r.cpu;
    messages += r.messages;
    ticks += r.ticks;
    if (r.paints >= 0) paints = (paints < 0 ? 0 : paints) + r.paints;
  }
};

Run runOf(const std::vector<Steady::time_point>& ticks, playback::TickPeriod period, double wall,
          double cpu, long messages) {
  Run r;
  for (size_t i = 1; i < ticks.size(); ++i) {
    r.intervals.push_back(
        std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
  }
  r.ticks = ticks.size();
  r.period = period;
  r.wall = wall;
  r.cpu = cpu;
  r.messages = messages;
  return r;
}

struct Figures {
  const char* name = "";
  size_t ticks = 0;
  playback::TickPeriod period;
  double mean = 0, min = 0, median = 0, p99 = 0, max = 0;
  double wall = 0, cpu = 0;
  long messages = 0;
  long paints = -1;  // -1: no window
};

Figures figuresOf(const char* name, Run run) {
  std::sort(run.intervals.begin(), run.intervals.end());
  Figures f;
  f.name = name;
  f.ticks = run.ticks;
  f.period = run.period;
  if (!run.intervals.empty()) {
    double sum = 0;
    for (double i : run.intervals) sum += i;
    f.mean = sum / static_cast<double>(run.intervals.size());
    f.min = run.intervals.front();
    f.median = percentile(run.intervals, 0.5);
    f.p99 = percentile(run.intervals, 0.99);
    f.max = run.intervals.back();
  }
  f.wall = run.wall;
  f.cpu = run.cpu;
  f.messages = run.messages;
  f.paints = run.paints;
  return f;
}

struct BenchSong {
  song::Song song;
  patterns::BackingPattern pattern;
};

BenchSong makeSong(int bars) {
  BenchSong b;
  song::SongSettings& s = b.song.settings;
  s.endBar = static_cast<int16_t>(bars);
  s.playFrom = 1;
  s.playTo = static_cast<int16_t>(bars);
  s.choruses = 1;
  s.tempoIndex = 14;  // 120
  s.countMode = 1;
  for (int bar = 0; bar < bars; ++bar) {
    const auto root = static_cast<uint8_t>(1 + (bar * 5) % 12);
    b.song.chart.cells[static_cast<size_t>(bar * 4)] =
        harmony::ChordCell{root, static_cast<uint8_t>(bar % 2), 0, 1, 0, 0, 0, 0};
    b.song.chart.cells[static_cast<size_t>(bar * 4 + 2)] =
        harmony::ChordCell{static_cast<uint8_t>(1 + (root + 6) % 12), 0, 0, 2, 0, 0, 0, 0};
  }
  b.pattern.name = "bench";
  b.pattern.count = 4;
  for (int step = 0; step < patterns::kSteps; step += 6)
    b.pattern.steps[static_cast<size_t>(step)] = step % 12 ? 128 : 100;
  return b;
}

Run runWithoutWindow(const BenchSong& b) {
  patterns::PatternBank bank;
  bank.slots[static_cast<size_t>(b.song.settings.pattern)] = b.pattern;
  CountingPort port;
  playback::StoredTransportView view;
  playback::Transport transport(b.song, bank, port, view);
  platform::SteadyClock clock;
  TimedLoop loop(transport);

  const double cpuBefore = cpuSeconds();
  const Steady::time_point wallBefore = Steady::now();
  if (transport.clickStart(clock.nowMs()) != playback::StartClick::kStarted) {
    std::fprintf(stderr, "the bench song did not start\n");
    std::exit(1);
  }
  {
    // Scheduled as the window's performance is.
    playback::TimingPriority priority;
    playback::runTickLoop(loop, clock);
  }
  const double wall = std::chrono::duration<double>(Steady::now() - wallBefore).count();
  return runOf(loop.ticks, transport.tickPeriod(), wall, cpuSeconds() - cpuBefore, port.words);
}

Run runInWindow(const BenchSong& b) {
  patterns::PatternBank bank;
  CountingPort port;
  QuietPrompter prompter;
  platform::SteadyClock clock;
  std::vector<Steady::time_point> ticks;
  QEventLoop loop;
  gui::FMain* window = nullptr;

  gui::MainWindowServices services;
  services.prompter = &prompter;
  services.bank = &bank;
  services.patternFilePath = "/nonexistent/rhythmp";  // the song's pattern is set below
  services.port = &port;
  services.clock = &clock;
  services.tickProbe = [&](Steady::time_point began) {
    ticks.push_back(began);
    if (!window->performance().playing()) loop.quit();
  };
  gui::FMain form(std::move(services));
  window = &form;
  form.startUp();
  bank.slots[static_cast<size_t>(form.song().settings.pattern)] = b.pattern;
  form.song().chart = b.song.chart;
  song::SongSettings& s = form.song().settings;
  s.endBar = b.song.settings.endBar;
  s.playFrom = b.song.settings.playFrom;
  s.playTo = b.song.settings.playTo;
  s.choruses = b.song.settings.choruses;
  s.countMode = b.song.settings.countMode;
  form.markers().showMarkers(s);
  form.settings().tempoList()->selectRow(b.song.settings.tempoIndex);
  form.show();
  form.ShowPage(0);
  QCoreApplication::processEvents();

  PaintCounter painted;
  qApp->installEventFilter(&painted);

  const double cpuBefore = cpuSeconds();
  const Steady::time_point wallBefore = Steady::now();
  form.findChild<QPushButton*>("Cmd_start")->click();
  if (!form.performance().playing()) {
    for (const std::string& m : prompter.messages) std::fprintf(stderr, "%s\n", m.c_str());
    std::fprintf(stderr, "the bench song did not start in the window\n");
    std::exit(1);
  }
  loop.exec();
  const double wall = std::chrono::duration<double>(Steady::now() - wallBefore).count();
  const double cpu = cpuSeconds() - cpuBefore;
  qApp->removeEventFilter(&painted);

  Run r = runOf(ticks, form.performance().transport().tickPeriod(), wall, cpu, port.words);
  r.paints = painted.paints;
  form.shutDown();
  return r;
}

void print(const std::vector<Figures>& runs) {
  // The due times carry the fraction of K / T, so the mean interval should be
  // the exact period and single intervals whole milliseconds either side of it.
  const double ideal = runs.front().period.ms();
  std::printf("tick period %u / %u = %.3f ms\n", runs.front().period.numerator,
              runs.front().period.denominator, ideal);
  std::printf("%-22s", "");
  for (const Figures& f : runs) std::printf(" %24s", f.name);
  std::printf("\n%-22s", "ticks / messages");
  for (const Figures& f : runs) std::printf(" %15zu / %6ld", f.ticks, f.messages);
  const struct {
    const char* name;
    double Figures::*value;
  } rows[] = {{"mean", &Figures::mean},
              {"min", &Figures::min},
              {"median", &Figures::median},
              {"p99", &Figures::p99},
              {"max", &Figures::max}};
  for (const auto& r : rows) {
    std::printf("\n%-22s", (std::string(r.name) + " (deviation)").c_str());
    for (const Figures& f : runs) {
      std::printf(" %10.3f ms (%+8.3f)", f.*r.value, f.*r.value - ideal);
    }
  }
  std::printf("\n%-22s", "cpu per second");
  for (const Figures& f : runs) std::printf(" %19.2f ms/s", 1000.0 * f.cpu / f.wall);
  std::printf("\n%-22s", "playing time");
  for (const Figures& f : runs) std::printf(" %22.2f s", f.wall);
  std::printf("\n%-22s", "paint events");
  for (const Figures& f : runs) {
    if (f.paints < 0)
      std::printf(" %24s", "-");
    else
      std::printf(" %24ld", f.paints);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int bars = 28;
  int rounds = 1;
  bool windowOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bars") == 0 && i + 1 < argc) {
      bars = std::clamp(std::atoi(argv[++i]) / 4 * 4, 4, 72);
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::clamp(std::atoi(argv[++i]), 1, 20);
    } else if (std::strcmp(argv[i], "--window-only") == 0) {
      windowOnly = true;
    } else {
      std::fprintf(stderr, "usage: tick_timing_gui [--bars N] [--rounds R] [--window-only]\n");
      return 2;
    }
  }
  QApplication app(argc, argv);
  gui::installJapaneseFontSubstitutes();
  const BenchSong song = makeSong(bars);
  std::printf("platform %s, %d bars + the count bar, %d round(s)\n",
              qPrintable(QApplication::platformName()), bars, rounds);

  Run plain;
  Run window;
  for (int r = 0; r < rounds; ++r) {
    if (!windowOnly) plain.add(runWithoutWindow(song));
    window.add(runInWindow(song));
  }
  std::vector<Figures> runs;
  if (!windowOnly) runs.push_back(figuresOf("no window", plain));
  runs.push_back(figuresOf("window loop", window));
  print(runs);
  return 0;
}
