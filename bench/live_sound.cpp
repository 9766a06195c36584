// Plays a long song live in the main window through the default output, the
// built-in synthesizer, into a PulseAudio daemon of its own while every other
// core spins, records the null sink's monitor and prints the dropouts (gaps
// of exact silence inside held chords; the target is none) and how far each
// strike's onset lies from its tick, the constant latency removed.
//
//   QT_QPA_PLATFORM=offscreen live_sound [--bars N] [--choruses C] [--tempo-row R] [--idle]
//
// Default: the longest song a chart holds, 72 bars six times at tempo 50
// (about 35 minutes). --idle leaves the other cores alone; under taskset
// only the cores given count.

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui_support/selector_list.h"
#include "live_sound.h"
#include "main_window/f_main.h"
#include "main_window/performance.h"
#include "main_window/settings_panel.h"
#include "patterns/pattern_bank.h"
#include "platform/clock.h"
#include "platform/cores.h"
#include "platform/prompter.h"
#include "playback/midi/midi_backends.h"
#include "test_soundfont.h"

namespace {

using namespace kov;
using namespace kov::test;

class QuietPrompter final : public platform::Prompter {
 public:
  void message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool askYesNo(const std::string&) override { return false; }
  std::string askOpenPath(const std::string&, const std::string&) override { return {}; }
  std::string askSavePath(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
};

bool chordNoteOn(uint32_t w) {
  return (w & 0xFF) == 0x90 && ((w >> 16) & 0xFF) > 0;
}
bool chordNoteOff(uint32_t w) {
  return (w & 0xFF) == 0x80;
}

double percentileOf(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int bars = 72, choruses = 6, tempoRow = 0;
  bool busy = true;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (std::strcmp(argv[i], "--bars") == 0 && more) {
      bars = std::clamp(std::atoi(argv[++i]) / 4 * 4, 4, 72);
    } else if (std::strcmp(argv[i], "--choruses") == 0 && more) {
      choruses = std::clamp(std::atoi(argv[++i]), 1, 6);
    } else if (std::strcmp(argv[i], "--tempo-row") == 0 && more) {
      tempoRow = std::clamp(std::atoi(argv[++i]), 0, 45);
    } else if (std::strcmp(argv[i], "--idle") == 0) {
      busy = false;
    } else {
      std::fprintf(stderr,
                   "usage: live_sound [--bars N] [--choruses C] [--tempo-row R] [--idle]\n");
      return 2;
    }
  }
  const std::string font = testSoundfont();
  if (font.empty()) {
    std::fprintf(stderr, "no General MIDI soundfont installed\n");
    return 1;
  }
  PulseDaemon daemon;
  if (!daemon.failure().empty()) {
    std::fprintf(stderr, "no PulseAudio daemon: %s\n", daemon.failure().c_str());
    return 1;
  }
  daemon.useForThisProcess();
  ::setenv("KOV_SOUNDFONT", font.c_str(), 1);
  MonitorRecorder recorder(daemon);
  if (!recorder.started()) {
    std::fprintf(stderr, "the recorder did not start\n");
    return 1;
  }
  midi::OpenResult opened = midi::openMidiOutPort("synth");
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.error.detail.c_str());
    return 1;
  }
  StampingPort port(opened.port.get());

  QuietPrompter prompter;
  patterns::PatternBank bank;
  platform::SteadyClock clock;
  gui::MainWindowServices services;
  services.prompter = &prompter;
  services.bank = &bank;
  services.patternFilePath = "/nonexistent/rhythmp";
  services.port = &port;
  services.clock = &clock;
  gui::FMain window(std::move(services));
  window.startUp();

  // As the live test: a drawbar organ struck on beats 1 and 3, released half
  // a beat before the next strike.
  patterns::BackingPattern& p = bank.slots[0];
  p.name = "live";
  p.count = 4;
  for (int bar = 0; bar < 2; ++bar) {
    for (int beat : {0, 2}) {
      p.steps[static_cast<size_t>(bar * 48 + beat * 12)] = 100;
      p.steps[static_cast<size_t>(bar * 48 + beat * 12 + 18)] = patterns::kRest;
    }
  }
  song::Song& s = window.song();
  s.settings.pattern = 0;
  s.settings.instrument = 16;
  s.settings.endBar = static_cast<int16_t>(bars);
  s.settings.playFrom = 1;
  s.settings.playTo = static_cast<int16_t>(bars);
  s.settings.choruses = static_cast<int16_t>(choruses);
  for (int bar = 0; bar < bars; ++bar) {
    s.chart.cells[static_cast<size_t>(bar * 4)] =
        harmony::ChordCell{static_cast<uint8_t>(1 + (bar * 5) % 12), 0, 0, 0, 0, 0, 0, 0};
  }
  window.settings().tempoList()->selectRow(tempoRow);
  window.settings().instrumentList()->selectRow(16);
  window.show();
  QApplication::processEvents();

  // Every other core this process may run on spins at ordinary priority
  // (under taskset, the cores it was given: a smaller machine's).
  std::atomic<bool> spinning{true};
  std::vector<std::thread> spinners;
  const unsigned cores = platform::usableCores();
  if (busy) {
    for (unsigned c = 0; c + 1 < std::max(2u, cores); ++c) {
      spinners.emplace_back([&spinning] {
        volatile unsigned long n = 0;
        while (spinning.load(std::memory_order_relaxed)) n = n + 1;
      });
    }
  }

  window.findChild<QPushButton*>(QStringLiteral("Cmd_start"))->click();
  // The window's own event loop runs, as in the program (processEvents in a
  // loop of ours would spin on the window's thread).
  {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!window.performance().playing()) loop.quit();
    });
    poll.start(50);
    loop.exec();
  }
  QEventLoop tail;
  QTimer::singleShot(2500, &tail, &QEventLoop::quit);
  tail.exec();
  spinning = false;
  for (std::thread& t : spinners) t.join();
  recorder.stop();

  const std::vector<float>& rec = recorder.samples();
  const double perMs = MonitorRecorder::kRate / 1000.0;
  std::vector<size_t> strikes;
  for (size_t i = 0; i < port.sent.size(); ++i) {
    if (chordNoteOn(port.sent[i].word) && (i == 0 || !chordNoteOn(port.sent[i - 1].word)))
      strikes.push_back(i);
  }
  const double first = onsetIn(rec, 0, static_cast<double>(recorder.frames()), 1e-2f);
  if (strikes.empty() || first < 0 || !recorder.firstFrameTime()) {
    std::fprintf(stderr, "nothing was heard\n");
    return 1;
  }
  // The first sound is the first count click, sent first.
  // The sink's clock runs a little off the steady clock (90 ppm fast here,
  // 0.2 s over the longest song), and the synthesizer follows the sink: the
  // ticks' places in the recording are taken at the recording's own pace
  // over the whole run.
  const double pace = recorder.measuredRate();
  const auto frameAt = [&](LiveClock::time_point t) {
    return std::chrono::duration<double>(t - *recorder.firstFrameTime()).count() * pace;
  };
  const double offset = first - frameAt(port.sent.front().at);
  size_t dropouts = 0, silentFrames = 0, missing = 0;
  std::vector<double> errors;
  // The signed error of each tenth of the song: a drift shows as a slope, a
  // gap as a step.
  std::vector<std::vector<double>> tenths(10);
  for (size_t k = 0; k < strikes.size(); ++k) {
    const size_t n = strikes[k];
    size_t off = n;
    while (off < port.sent.size() && !chordNoteOff(port.sent[off].word)) ++off;
    const double at = frameAt(port.sent[n].at) + offset;
    const double onset = onsetIn(rec, at - 50 * perMs, at + 50 * perMs, 1e-2f);
    if (onset < 0) {
      ++missing;
    } else {
      errors.push_back(std::abs(onset - at) / perMs);
      tenths[k * 10 / strikes.size()].push_back((onset - at) / perMs);
    }
    if (off < port.sent.size()) {
      const size_t gap =
          longestSilentRun(rec, at + 20 * perMs, frameAt(port.sent[off].at) + offset);
      if (gap >= 32) {
        ++dropouts;
        silentFrames += gap;
      }
    }
  }
  std::printf("song: %d bars x %d at tempo row %d, %zu strikes, %.1f s recorded, %u cores, %s\n",
              bars, choruses, tempoRow, strikes.size(),
              static_cast<double>(recorder.frames()) / MonitorRecorder::kRate, cores,
              busy ? "every other core busy" : "other cores idle");
  std::printf("latency from the first tick to its sound reaching the recorder: %.1f ms\n",
              msBetween(port.sent.front().at, recorder.arrivalOf(first)));
  std::printf("dropouts: %zu held chords with a gap, their longest gaps %.1f ms together\n",
              dropouts, static_cast<double>(silentFrames) / perMs);
  std::printf(
      "onset error (constant latency removed): p50 %.2f ms, p99 %.2f ms, max %.2f ms; "
      "%zu strikes not found within 50 ms\n",
      percentileOf(errors, 0.5), percentileOf(errors, 0.99),
      errors.empty() ? 0.0 : *std::max_element(errors.begin(), errors.end()), missing);
  // Gaps found without any timing: runs of exact zeros of 32 frames or more
  // with sound on both sides (above -60 dBFS within 2 ms).
  size_t bareGaps = 0;
  {
    const size_t frames = rec.size() / 2;
    const size_t near = static_cast<size_t>(2 * perMs);
    size_t run = 0;
    for (size_t i = 0; i < frames; ++i) {
      if (rec[2 * i] == 0.0f && rec[2 * i + 1] == 0.0f) {
        ++run;
        continue;
      }
      if (run >= 32 && i > run + near &&
          peakOf(rec, static_cast<double>(i - run - near), static_cast<double>(i - run)) > 1e-3f &&
          peakOf(rec, static_cast<double>(i), static_cast<double>(i + near)) > 1e-3f)
        ++bareGaps;
      run = 0;
    }
  }
  std::printf("gaps of exact silence between sounds, found without timing: %zu\n", bareGaps);
  std::printf("signed onset error by tenth of the song (p50, ms):");
  for (const std::vector<double>& t : tenths) std::printf(" %.1f", percentileOf(t, 0.5));
  std::printf("\n");
  std::printf("recording pace: %.3f frames a steady second (nominal %d)\n", pace,
              MonitorRecorder::kRate);
  window.close();
  return 0;
}
