// Live sound end to end: the real main window plays a short song through the
// default output, the built-in synthesizer, into a PulseAudio daemon of the
// test's own; the null sink's monitor is recorded and held against the times
// the performance sent its messages, and its peak against the level's
// window on each Debian soundfont.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/song_peak.h"
#include "gui_support/selector_list.h"
#include "live_sound.h"
#include "main_window/f_main.h"
#include "main_window/performance.h"
#include "main_window/settings_panel.h"
#include "patterns/pattern_bank.h"
#include "platform/clock.h"
#include "playback/midi/midi_backends.h"
#include "playback/midi/synth_port.h"
#include "render/loudness.h"
#include "scripted_prompter.h"
#include "test_soundfont.h"

namespace kov::test {
namespace {

constexpr double kFramesPerMs = MonitorRecorder::kRate / 1000.0;
constexpr float kSilence = 1e-4f;  // -80 dBFS

bool chordNoteOn(uint32_t w) {
  return (w & 0xFF) == 0x90 && ((w >> 16) & 0xFF) > 0;
}
bool chordNoteOff(uint32_t w) {
  return (w & 0xFF) == 0x80;
}
bool click(uint32_t w) {
  return w == 0x5F2599;
}

// One session in the real window, played once for all the checks below:
// a performance to its end and its tail, a second one paused while a chord
// sounds and stopped, a third quit by the close box while a chord sounds;
// or only the first, for the level alone. The window's level comes from the
// song's measurement, as the program gives it.
class LiveSession {
 public:
  LiveSession(std::string font, bool onlyTheFirst) : font_(std::move(font)), once_(onlyTheFirst) {}

  // Empty when the session could be played; else why not.
  std::string skip;
  bool complete = false;

  std::vector<float> rec;
  std::vector<StampingPort::Sent> sent;
  LiveClock::time_point clicked, paused, quit;
  LiveClock::time_point quitChord;  // struck last, sounding at the quit
  size_t firstRun = 0;
  bool ended = false;
  // The first sound's frame and the shift from a message's time on the
  // recorder's pace to where the recording has its sound.
  double first = -1, offset = 0;
  std::unique_ptr<MonitorRecorder> recorder;
  double gain = 0;  // the song's, set as the first performance started

  // Where the recording has the sound of what was sent at `t`: the pace of
  // the recording is the steady clock's, its origin is set by the first
  // count click, the first sound.
  double heard(LiveClock::time_point t) const { return recorder->frameAt(t) + offset; }

  // The first run's clicks and strikes (the first Note On of each chord).
  std::vector<StampingPort::Sent> events() const {
    std::vector<StampingPort::Sent> out;
    for (size_t i = 0; i < firstRun; ++i) {
      const auto& m = sent[i];
      if (click(m.word) || (chordNoteOn(m.word) && (i == 0 || !chordNoteOn(sent[i - 1].word))))
        out.push_back(m);
    }
    return out;
  }

  void play() {
    const std::string& font = font_;
    if (font.empty()) {
      skip = "no General MIDI soundfont installed";
      return;
    }
    auto daemon = std::make_unique<PulseDaemon>();
    if (!daemon->failure().empty()) {
      skip = "no PulseAudio daemon of the test's own: " + daemon->failure();
      return;
    }
    daemon->useForThisProcess();
    ::setenv("KOV_SOUNDFONT", font.c_str(), 1);
    for (const char* v : {"KOV_AUDIO_DRIVER", "KOV_AUDIO_DEVICE", "KOV_AUDIO_PERIOD"})
      ::unsetenv(v);
    recorder = std::make_unique<MonitorRecorder>(*daemon);
    ASSERT_TRUE(recorder->started());
    ASSERT_NO_FATAL_FAILURE(playInWindow());
    recorder->stop();
    daemon.reset();
    ::unsetenv("PULSE_SERVER");
    rec = recorder->samples();
    ASSERT_NO_FATAL_FAILURE(findFirstSound());
    complete = true;
  }
  const std::string& font() const { return font_; }

 private:
  void playInWindow() {
    // The default output: the synthesizer finds the daemon as any client would.
    midi::OpenResult opened = midi::openMidiOutPort("synth");
    ASSERT_TRUE(opened.ok()) << opened.error.detail;
    std::unique_ptr<midi::MidiOutPort> synth = std::move(opened.port);
    StampingPort port(synth.get());
    // The port goes when the window quits: looked up each time.
    const auto builtIn = [&synth] { return dynamic_cast<midi::SynthPort*>(synth.get()); };
    ASSERT_NE(builtIn(), nullptr);
    cli::LiveSongLevel songLevel;
    ScriptedPrompter prompter;
    patterns::PatternBank bank;
    platform::SteadyClock clock;

    gui::MainWindowServices services;
    services.prompter = &prompter;
    services.bank = &bank;
    services.patternFilePath = "/nonexistent/rhythmp";
    services.port = &port;
    services.clock = &clock;
    services.closePort = [&] {
      port.detach();
      synth.reset();
    };
    services.endProcess = [this] { ended = true; };
    services.level.soundfont = [builtIn] {
      return builtIn() ? builtIn()->soundfont() : std::string();
    };
    services.level.measure = [&songLevel](const gui::LevelRequest& r,
                                          const std::atomic<bool>& superseded) {
      return songLevel.gain(r.song, r.bank, r.options, r.muted, r.soundfont, &superseded);
    };
    services.level.setGain = [this, builtIn](double g) {
      gain = g;
      if (builtIn()) builtIn()->setSongGain(g);
    };
    services.level.loweredDb = [builtIn] { return builtIn() ? builtIn()->loweredDb() : 0.0; };
    auto window = std::make_unique<gui::FMain>(std::move(services));
    window->startUp();
    prompter.messages.clear();  // the missing bank file

    // A drawbar organ holds its level while a chord is held, so a gap is
    // plain to see. Strikes on beats 1 and 3, each released half a beat
    // before the next; four bars at 240, one second each, after the count.
    patterns::BackingPattern& p = bank.slots[0];
    p.name = "live";
    p.count = 4;
    for (int bar = 0; bar < 2; ++bar) {
      for (int beat : {0, 2}) {
        p.steps[static_cast<size_t>(bar * 48 + beat * 12)] = 100;
        p.steps[static_cast<size_t>(bar * 48 + beat * 12 + 18)] = patterns::kRest;
      }
    }
    song::Song& s = window->song();
    s.settings.pattern = 0;
    s.settings.instrument = 16;
    s.settings.endBar = 4;
    s.settings.playFrom = 1;
    s.settings.playTo = 4;
    s.settings.choruses = 1;
    s.settings.countMode = 0;
    s.chart.cells[0] = harmony::ChordCell{1, 0, 0, 0, 0, 0, 0, 0};   // C
    s.chart.cells[4] = harmony::ChordCell{6, 0, 0, 0, 0, 0, 0, 0};   // F
    s.chart.cells[8] = harmony::ChordCell{8, 0, 0, 1, 0, 0, 0, 0};   // G7
    s.chart.cells[12] = harmony::ChordCell{1, 1, 0, 0, 0, 0, 0, 0};  // Cm
    window->settings().tempoList()->selectRow(38);                   // 240
    window->settings().instrumentList()->selectRow(16);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    const auto press = [&](const char* name) {
      QTest::mouseClick(window->findChild<QPushButton*>(QString::fromUtf8(name)), Qt::LeftButton);
    };
    // Lets the window's event loop run, the performance with it.
    const auto run = [](int ms) { QTest::qWait(ms); };
    const auto chordStruckSince = [&](size_t from) {
      return std::any_of(port.sent.begin() + static_cast<long>(from), port.sent.end(),
                         [](const StampingPort::Sent& m) { return chordNoteOn(m.word); });
    };

    run(300);  // the recording settles
    clicked = LiveClock::now();
    press("Cmd_start");
    ASSERT_TRUE(window->performance().playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->performance().playing(); }, 20000));
    firstRun = port.sent.size();
    run(2500);  // the synthesizer's tail
    if (once_) {
      prompter.saveAnswers.push_back(platform::Prompter::SaveChoice::Discard);
      window->close();
      sent = port.sent;
      window.reset();
      return;
    }

    // Paused while the first chord of bar 1 sounds.
    press("Cmd_start");
    ASSERT_TRUE(QTest::qWaitFor([&] { return chordStruckSince(firstRun); }, 5000));
    run(250);
    const size_t beforePause = port.sent.size();
    press("Cmd_pause");
    ASSERT_GT(port.sent.size(), beforePause);
    paused = port.sent[beforePause].at;
    run(600);
    press("Cmd_start");  // held: the ticks resume and stop at the beat
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->performance().playing(); }, 5000));
    run(300);

    // Quit by the close box while a chord sounds.
    const size_t secondRun = port.sent.size();
    press("Cmd_start");
    ASSERT_TRUE(QTest::qWaitFor([&] { return chordStruckSince(secondRun); }, 5000));
    quitChord = std::find_if(port.sent.begin() + static_cast<long>(secondRun), port.sent.end(),
                             [](const StampingPort::Sent& m) { return chordNoteOn(m.word); })
                    ->at;
    run(250);
    quit = LiveClock::now();
    // The chart made here was never saved: the close box asks first.
    prompter.saveAnswers.push_back(platform::Prompter::SaveChoice::Discard);
    window->close();
    EXPECT_TRUE(ended);
    run(1200);
    sent = port.sent;
    window.reset();
  }

  void findFirstSound() {
    const std::vector<StampingPort::Sent> e = events();
    ASSERT_FALSE(e.empty());
    first = onsetIn(rec, 0, static_cast<double>(rec.size() / 2), 100 * kSilence);
    ASSERT_GE(first, 0) << "no sound at all";
    offset = first - recorder->frameAt(e[0].at);
  }

  std::string font_;
  bool once_;
};

// Each played once, the whole session on the test's soundfont.
LiveSession& session(const std::string& font = testSoundfont()) {
  static std::map<std::string, std::unique_ptr<LiveSession>> played;
  std::unique_ptr<LiveSession>& s = played[font];
  if (!s) {
    s = std::make_unique<LiveSession>(font, font != testSoundfont());
    s->play();
  }
  return *s;
}

class LiveSound : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = &session();
    if (!s_->skip.empty()) GTEST_SKIP() << s_->skip;
    ASSERT_TRUE(s_->complete) << "the session did not play to its end";
  }
  const LiveSession* s_ = nullptr;
};

TEST_F(LiveSound, SoundsInTimeAfterTheClickPausesAndQuitsSilently) {
  const LiveSession& s = *s_;
  const std::vector<float>& rec = s.rec;
  const std::vector<StampingPort::Sent> e = s.events();
  ASSERT_EQ(e.size(), 4u + 4 * 2);  // four clicks, two strikes a bar

  // Sound begins with the first count click, after the start click.
  EXPECT_LT(peakOf(rec, 0, s.first), kSilence) << "sound before the first click";
  EXPECT_GT(s.recorder->arrivalOf(s.first), s.clicked) << "sound before the start click";
  const double latencyMs = msBetween(e[0].at, s.recorder->arrivalOf(s.first));
  std::printf("latency from a tick to its sound reaching the recorder: %.1f ms\n", latencyMs);
  RecordProperty("latency_ms", std::to_string(latencyMs));

  // Every click and strike starts at its tick's time, the latency removed.
  std::vector<double> errors;
  for (size_t n = 1; n < e.size(); ++n) {
    const double expected = s.heard(e[n].at);
    const double onset =
        onsetIn(rec, expected - 25 * kFramesPerMs, expected + 25 * kFramesPerMs, 100 * kSilence);
    ASSERT_GE(onset, 0) << "nothing heard near event " << n;
    errors.push_back((onset - expected) / kFramesPerMs);
    EXPECT_NEAR(errors.back(), 0.0, 10.0) << "event " << n;
  }
  std::printf("onset error: %.1f to %.1f ms\n", *std::min_element(errors.begin(), errors.end()),
              *std::max_element(errors.begin(), errors.end()));

  // Each held chord sounds up to its release.
  for (size_t n = 4; n < e.size(); ++n) {
    EXPECT_GT(
        peakOf(rec, s.heard(e[n].at) + 20 * kFramesPerMs, s.heard(e[n].at) + 300 * kFramesPerMs),
        0.05f)
        << "strike " << n;
  }

  // Silence once the last release and the synthesizer's tail are over.
  const double tailEnd = s.heard(s.sent[s.firstRun - 1].at) + 2000 * kFramesPerMs;
  EXPECT_LT(peakOf(rec, tailEnd, tailEnd + 300 * kFramesPerMs), 1e-3f);

  // Pause: the chord is released at once. 50 ms on only the organ's short
  // release and the room's reverb remain, far below it.
  const double pausedAt = s.heard(s.paused);
  const float sounding = peakOf(rec, pausedAt - 100 * kFramesPerMs, pausedAt);
  const float after50 = peakOf(rec, pausedAt + 50 * kFramesPerMs, pausedAt + 500 * kFramesPerMs);
  const float after200 = peakOf(rec, pausedAt + 200 * kFramesPerMs, pausedAt + 500 * kFramesPerMs);
  std::printf("pause: %.1f dB 50 ms after, %.1f dB 200 ms after\n",
              20 * std::log10(after50 / sounding), 20 * std::log10(after200 / sounding));
  EXPECT_GT(sounding, 0.05f);
  EXPECT_LT(after50, sounding / 4) << "sounding " << sounding << ", 50 ms after " << after50;
  EXPECT_LT(after200, sounding / 20) << "sounding " << sounding << ", 200 ms after " << after200;

  // Quitting while a chord sounds leaves nothing sounding. The chord is
  // looked for after its strike, not just before the quit is heard: an
  // output that closes without playing out what it holds (FluidSynth's own
  // driver, in a build without our PulseAudio output) is silent there.
  const double struckAt = s.heard(s.quitChord);
  EXPECT_GT(peakOf(rec, struckAt + 20 * kFramesPerMs, struckAt + 200 * kFramesPerMs), 0.05f);
  const double quitAt = s.heard(s.quit);
  EXPECT_LT(peakOf(rec, quitAt + 300 * kFramesPerMs, quitAt + 1000 * kFramesPerMs), kSilence);
}

TEST_F(LiveSound, NoGapInsideAHeldChord) {
  const LiveSession& s = *s_;
  const std::vector<float>& rec = s.rec;
  size_t held = 0;
  for (size_t i = 0; i < s.firstRun; ++i) {
    if (!chordNoteOn(s.sent[i].word) || (i > 0 && chordNoteOn(s.sent[i - 1].word))) continue;
    size_t off = i;
    while (off < s.firstRun && !chordNoteOff(s.sent[off].word)) ++off;
    ASSERT_LT(off, s.firstRun);
    // What an output that ran dry plays: both channels exactly zero.
    const double from = s.heard(s.sent[i].at) + 20 * kFramesPerMs;
    const double to = s.heard(s.sent[off].at);
    EXPECT_LT(longestSilentRun(rec, from, to), 32u) << "dropout in the chord struck at " << i;
    ++held;
  }
  EXPECT_EQ(held, 8u);
}

// Between runs the recorded peak of one song moves: by less than 0.1 dB on
// TimGM6mb, by up to about 1 dB on FluidR3_GM (seen -5.04 to -6.01 dBFS, the
// lowest on a heavily loaded machine). Live notes fall a few frames otherwise
// than in the export, and the live synthesizer's effects run from when it
// opened, not from the song's first frame. The exact window is held by the
// level test, on the same live synthesizer without a sound server.
constexpr double kRecordedLiveSpreadDb = 1.0;

// What live play sends to the sound server peaks within the window of an
// export on each Debian soundfont, give or take how far a recording of live
// play moves: the song is measured as the window does and played at its
// level.
TEST(LiveSoundLevel, PeaksWithinMinusSixToMinusOneDbfsOnEachSoundfont) {
  int heard = 0;
  for (const char* name : {"TimGM6mb", "FluidR3_GM"}) {
    SCOPED_TRACE(name);
    const std::string font = std::string("/usr/share/sounds/sf2/") + name + ".sf2";
    if (!std::filesystem::is_regular_file(font)) continue;
    const LiveSession& s = session(font);
    if (!s.skip.empty()) GTEST_SKIP() << s.skip;
    ASSERT_TRUE(s.complete) << "the session did not play to its end";
    const double peak = 20 * std::log10(peakOf(s.rec, 0, static_cast<double>(s.rec.size() / 2)));
    std::printf("%s: the song's gain %.2f dB, live peak %.2f dBFS\n", name, 20 * std::log10(s.gain),
                peak);
    EXPECT_GT(s.gain, 0.0) << "no gain set as the song started";
    EXPECT_GE(peak, render::kSongPeakLowDbfs - kRecordedLiveSpreadDb);
    EXPECT_LE(peak, render::kSongPeakHighDbfs + kRecordedLiveSpreadDb);
    ++heard;
  }
  if (heard == 0) GTEST_SKIP() << "neither Debian soundfont is installed";
}

}  // namespace
}  // namespace kov::test
