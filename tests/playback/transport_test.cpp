#include "playback/transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harmony/chord_symbol.h"
#include "playback_fixtures.h"
#include "recording_port.h"
#include "song/tempo_table.h"
#include "virtual_clock.h"

namespace kov::playback {
namespace {

using song::nearestTempoRow;
using song::tempoOfRow;
using test::chord;
using test::noteOff;
using test::noteOn;

constexpr int kTempo120 = 14;  // row of "120"
// A tick every 5000 / 120 = 41.67 ms, due times exact.
// When the tick j periods after the due time `due` runs: the first reading
// strictly past due + j * 5000 / 120.
uint32_t runsAt(uint32_t due, int j) {
  return due + 1 + static_cast<uint32_t>(j) * 5000u / 120u;
}

// Everything a performance needs, with a virtual clock starting at `start`
// whose scheduled clicks wake the loop as a window's events would.
struct Stage {
  explicit Stage(uint32_t startMs = 0)
      : start(startMs), clock(startMs, test::VirtualClock::Wake::kOnAction), port(clock) {}

  uint32_t start;
  song::Song song;
  patterns::PatternBank bank;
  test::VirtualClock clock;
  test::RecordingPort port;
  test::LoggingView view;
  Transport transport{song, bank, port, view};

  patterns::BackingPattern& pattern() { return bank.slots[3]; }

  void useMarkers(int endBar, int playFrom, int playTo, int intro, int ending, int choruses) {
    const auto chart = song.chart;
    song = test::songWithMarkers(endBar, playFrom, playTo, intro, ending, choruses);
    song.chart = chart;
    song.settings.tempoIndex = kTempo120;
    song.settings.pattern = 3;
    pattern().count = 4;
  }
  // A C on the first beat of every bar, struck on every beat.
  void chordEverywhereStruckEveryBeat() {
    for (int b = 0; b < song::kBars; ++b) song.chart.cells[static_cast<size_t>(b * 4)] = chord(1);
    for (int s = 0; s < patterns::kSteps; s += 12) pattern().steps[static_cast<size_t>(s)] = 100;
  }
  // Plays with the clock, noting the time of every tick.
  std::vector<uint32_t> play() {
    test::TickTimes times(transport);
    EXPECT_EQ(transport.clickStart(clock.nowMs()), StartClick::kStarted);
    runTickLoop(times, clock);
    return times.times;
  }
  // Plays without a clock, one tick per step, as an offline render does.
  int stepThrough() {
    EXPECT_EQ(transport.clickStart(0), StartClick::kStarted);
    int ticks = 0;
    while (transport.running()) {
      transport.PlayTick();
      ++ticks;
    }
    return ticks;
  }
  // When tick n of the performance runs, started at the clock's start.
  uint32_t tickTime(int n) const { return runsAt(start, n); }
};

int count(const std::vector<uint32_t>& words, uint32_t word) {
  return static_cast<int>(std::count(words.begin(), words.end(), word));
}

// Tempo and tick period --------------------------------------------------

TEST(TickPeriod, FollowsTheTempoRowAndTheCount) {
  struct Case {
    int row, count;
    int tempo;
    uint32_t period;
  };
  for (const Case& c :
       {Case{0, 4, 50, 100}, Case{14, 4, 120, 41}, Case{14, 3, 120, 30}, Case{14, 6, 120, 30},
        Case{14, 12, 120, 30}, Case{14, 2, 120, 41}, Case{14, 8, 120, 41}, Case{40, 4, 250, 20},
        Case{41, 4, 260, 19}, Case{42, 4, 270, 18}, Case{45, 4, 300, 16}, Case{45, 12, 300, 12},
        Case{14, 0, 120, 41}, Case{14, 49, 120, 41},
        // No such row: the first row, as when none is selected.
        Case{46, 4, 50, 100}, Case{-1, 4, 50, 100}}) {
    EXPECT_EQ(tempoOfRow(c.row), c.tempo) << c.row;
    const TickPeriod p = tickPeriodOf(c.row, c.count);
    EXPECT_EQ(p.wholeMs(), c.period) << c.row << " " << c.count;
    EXPECT_EQ(p.denominator, static_cast<uint32_t>(c.tempo)) << c.row;
  }
  // Every row of the list, top to bottom.
  std::vector<int> tempos;
  for (int row = 0; row < song::kTempoRows; ++row) tempos.push_back(tempoOfRow(row));
  std::vector<int> list;
  for (int t = 50; t <= 250; t += 5) list.push_back(t);
  for (int t = 260; t <= 300; t += 10) list.push_back(t);
  EXPECT_EQ(tempos, list);
}

TEST(TickPeriod, ATempoSnapsToTheNearestRow) {
  struct Case {
    int bpm, tempo;
  };
  for (const Case& c : {Case{50, 50}, Case{52, 50}, Case{53, 55}, Case{120, 120}, Case{123, 125},
                        Case{250, 250}, Case{254, 250}, Case{255, 260}, Case{265, 270},
                        Case{300, 300}, Case{10, 50}, Case{1000, 300}}) {
    EXPECT_EQ(tempoOfRow(nearestTempoRow(c.bpm)), c.tempo) << c.bpm;
  }
}

// The message stream -----------------------------------------------------

TEST(Transport, ShortSongSendsItsStreamMessageByMessage) {
  Stage st;
  st.useMarkers(4, 1, 4, 0, 0, 1);  // count bar, bars 1-4, end
  st.song.settings.instrument = 5;
  auto& cells = st.song.chart.cells;
  cells[0] = chord(1);                        // C
  cells[2] = chord(6);                        // F on beat 3, carried into beat 4
  cells[4] = chord(8, 0, 0, 1);               // G7, carried through bar 3
  cells[12] = chord(1, 0, 0, 0, 0, 0, 0, 5);  // C/E
  auto& steps = st.pattern().steps;
  steps[0] = 100;  // even bars: strike, rest on beat 3, strike on beat 4
  steps[24] = 128;
  steps[36] = 60;
  steps[48] = 90;  // odd bars: one strike

  const std::vector<uint32_t> ticks = st.play();

  const VoicedChord none{}, c{60, 64, 67}, f{65, 69, 72}, g7{67, 71, 74, 77},
      ce{60, 64, 67, 0, 0, 0, 0, 52};
  std::vector<std::pair<uint32_t, uint32_t>> expected;  // time, word
  auto at = [&](int tick) { return st.tickTime(tick); };
  auto offs = [&](int tick, const VoicedChord& v) {
    for (uint8_t n : v) expected.push_back({at(tick), noteOff(n)});
  };
  auto ons = [&](int tick, std::vector<uint8_t> notes, uint8_t vel) {
    for (uint8_t n : notes) expected.push_back({at(tick), noteOn(n, vel)});
  };
  expected.push_back({0, 0x05C0});
  for (int t : {0, 12, 24, 36}) {
    expected.push_back({at(t), 0x1C9});
    expected.push_back({at(t), 0x5F2599});
  }
  offs(48, none), ons(48, {60, 64, 67}, 100);
  offs(72, c);
  offs(84, c), ons(84, {65, 69, 72}, 60);
  offs(96, f), ons(96, {67, 71, 74, 77}, 90);
  offs(144, g7), ons(144, {67, 71, 74, 77}, 100);
  offs(168, g7);
  offs(180, g7), ons(180, {67, 71, 74, 77}, 60);
  offs(192, g7), ons(192, {60, 64, 67, 52}, 90);
  offs(239, ce);  // the end mark releases the chord

  std::vector<std::pair<uint32_t, uint32_t>> sent;
  for (size_t i = 0; i < st.port.words.size(); ++i) {
    sent.push_back({st.port.times[i], st.port.words[i]});
  }
  ASSERT_EQ(sent.size(), expected.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i], expected[i]) << "message " << i << " word 0x" << std::hex << sent[i].second;
  }

  ASSERT_EQ(ticks.size(), 240u);
  for (size_t i = 0; i < ticks.size(); ++i) ASSERT_EQ(ticks[i], at(static_cast<int>(i))) << i;

  const auto& log = st.view.log;
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
            (std::vector<std::string>{"lock", "chorus 0", "caption ■"}));
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"unlock", "caption ▼", "entry chord"}));
  EXPECT_EQ(st.view.entries("chorus"), (std::vector<std::string>{"chorus 0", "chorus 1"}));
  EXPECT_TRUE(st.view.entries("page").empty());
  EXPECT_FALSE(st.transport.running());
  EXPECT_EQ(st.transport.SoundingChord(), ce);
  for (uint32_t colour : st.view.cellColours) EXPECT_EQ(colour, kUnlitCellColour);
}

TEST(Transport, NoChordInThePlayRangeChangesNothing) {
  Stage st;
  st.useMarkers(8, 1, 4, 0, 0, 1);
  st.song.chart.cells[16] = chord(1);  // bar 5, outside the range
  EXPECT_EQ(st.transport.clickStart(0), StartClick::kNoChord);
  EXPECT_FALSE(st.transport.running());
  EXPECT_TRUE(st.port.words.empty());
  EXPECT_TRUE(st.view.log.empty());
  EXPECT_EQ(st.view.startCaption, kStartCaption);
}

// Stop and pause ---------------------------------------------------------

TEST(Transport, StopInTheLastBeatNeverPreparesTheNextBar) {
  Stage st;
  st.useMarkers(28, 21, 28, 0, 0, 1);  // count, bars 21-28; bar 25 is on page 2
  st.chordEverywhereStruckEveryBeat();
  const uint32_t click = st.tickTime(230) + 5;  // bar 24, its last beat
  BarTicks atClick{};
  st.clock.at(click, [&] {
    atClick = st.transport.barTicks();
    EXPECT_EQ(st.transport.clickStart(st.clock.nowMs()), StartClick::kStopRequested);
  });
  const std::vector<uint32_t> ticks = st.play();

  EXPECT_EQ(st.transport.orderPos(), 4);
  EXPECT_EQ(st.transport.entry(), 23);
  for (int i = 0; i < kTicksPerBar; ++i) {
    EXPECT_EQ(st.transport.barTicks()[static_cast<size_t>(i)].step,
              atClick[static_cast<size_t>(i)].step);
  }
  EXPECT_TRUE(st.view.entries("page").empty());
  // The next tick is timed from the click; the bar's last ticks still run.
  ASSERT_EQ(ticks.size(), 240u);
  EXPECT_EQ(ticks[230], st.tickTime(230));
  EXPECT_EQ(ticks[231], runsAt(click, 1));
  EXPECT_EQ(ticks[239], runsAt(click, 9));
  for (size_t i = 0; i < st.port.words.size(); ++i) {
    if (st.port.times[i] > click) {
      EXPECT_EQ(st.port.words[i] & 0xF0, 0x80u) << i;
    }
  }
  EXPECT_TRUE(st.transport.paused());
  EXPECT_FALSE(st.view.locked);
}

TEST(Transport, StopWhileHeldResumesAndStopsAtTheNextBeat) {
  Stage st;
  st.useMarkers(28, 21, 28, 0, 0, 1);
  st.chordEverywhereStruckEveryBeat();
  const uint32_t pause = st.tickTime(100) + 3;  // bar 22, tick 4
  const uint32_t stop = pause + 3000;
  st.clock.at(pause, [&] { st.transport.clickPause(st.clock.nowMs()); });
  st.clock.at(stop, [&] { st.transport.clickStart(st.clock.nowMs()); });
  const std::vector<uint32_t> ticks = st.play();

  // Ticks 101 to 107 finish the beat, then the performance ends.
  ASSERT_EQ(ticks.size(), 108u);
  EXPECT_EQ(ticks[100], st.tickTime(100));
  EXPECT_EQ(ticks[101], runsAt(stop, 1));
  EXPECT_EQ(ticks[107], runsAt(stop, 7));
  EXPECT_EQ(st.transport.tick(), 12);
  EXPECT_FALSE(st.transport.running());

  // The pause released the chord at once.
  std::vector<uint32_t> atPause;
  for (size_t i = 0; i < st.port.words.size(); ++i) {
    if (st.port.times[i] == pause) atPause.push_back(st.port.words[i]);
  }
  EXPECT_EQ(atPause, (std::vector<uint32_t>{noteOff(60), noteOff(64), noteOff(67), noteOff(0),
                                            noteOff(0), noteOff(0), noteOff(0), noteOff(0)}));
}

TEST(Transport, PauseHoldsExactlyTenSecondsThenPlaysOn) {
  Stage st;
  st.useMarkers(28, 21, 28, 0, 0, 1);
  st.chordEverywhereStruckEveryBeat();
  const uint32_t pause = st.tickTime(100) + 3;
  st.clock.at(pause, [&] { st.transport.clickPause(st.clock.nowMs()); });
  const std::vector<uint32_t> ticks = st.play();

  ASSERT_EQ(ticks.size(), 9u * 48u);  // nothing skipped, nothing repeated
  EXPECT_EQ(ticks[101], pause + 10000 + 1);
  for (size_t i = 102; i < ticks.size(); ++i)
    ASSERT_EQ(ticks[i], runsAt(pause + 10000, static_cast<int>(i - 101))) << i;
  EXPECT_TRUE(st.transport.paused());  // only the next press reads it
}

TEST(Transport, SecondPauseClickRetimesTheNextTick) {
  Stage st;
  st.useMarkers(28, 21, 28, 0, 0, 1);
  st.chordEverywhereStruckEveryBeat();
  const uint32_t pause = st.tickTime(50) + 10;
  st.clock.at(pause, [&] { st.transport.clickPause(st.clock.nowMs()); });
  st.clock.at(pause + 500, [&] { st.transport.clickPause(st.clock.nowMs()); });
  const std::vector<uint32_t> ticks = st.play();
  ASSERT_EQ(ticks.size(), 9u * 48u);
  EXPECT_EQ(ticks[51], runsAt(pause + 500, 1));
  EXPECT_FALSE(st.transport.paused());
}

TEST(Transport, PauseWhenIdleDoesNothing) {
  Stage st;
  st.transport.clickPause(100);
  EXPECT_FALSE(st.transport.paused());
  EXPECT_TRUE(st.port.words.empty());
}

// Count clicks -----------------------------------------------------------

TEST(Transport, CountModeDecidesWhereClicksSound) {
  for (int mode : {0, 1}) {
    Stage st;
    st.useMarkers(16, 5, 8, 4, 4, 2);  // count, 5-8, count, 5-8, end
    st.chordEverywhereStruckEveryBeat();
    st.song.settings.countMode = static_cast<int16_t>(mode);
    st.stepThrough();
    const int bars = mode == 1 ? 10 : 2;
    EXPECT_EQ(count(st.port.words, 0x1C9), 4 * bars) << mode;
    EXPECT_EQ(count(st.port.words, 0x5F2599), 4 * bars) << mode;
  }
}

TEST(Transport, CountsWithoutAClickIntervalPlayWithoutClicks) {
  for (int badCount : {0, 49, 255}) {
    Stage st;
    st.useMarkers(8, 1, 8, 0, 0, 1);
    st.chordEverywhereStruckEveryBeat();
    st.song.settings.countMode = 1;
    st.pattern().count = static_cast<uint8_t>(badCount);
    EXPECT_EQ(st.stepThrough(), 9 * 48) << badCount;
    EXPECT_EQ(st.transport.tickPeriod().numerator, 5000u) << badCount;
    EXPECT_EQ(count(st.port.words, 0x1C9), 0) << badCount;
    EXPECT_EQ(count(st.port.words, noteOn(60, 100)), 8 * 4) << badCount;
  }
}

TEST(Transport, PatternSlotOutsideTheBankPlaysSilently) {
  Stage st;
  st.useMarkers(8, 1, 8, 0, 0, 1);
  st.chordEverywhereStruckEveryBeat();
  st.song.settings.pattern = 40;
  EXPECT_EQ(st.stepThrough(), 9 * 48);
  for (uint32_t w : st.port.words) EXPECT_NE(w & 0xF0, 0x90u);
}

// Half beat ahead --------------------------------------------------------

TEST(Transport, HalfBeatAheadStrikesFromTheCountBarAndNotBeforeTheEnd) {
  Stage st;
  st.useMarkers(4, 1, 4, 0, 0, 1);
  auto& cells = st.song.chart.cells;
  cells[0] = chord(1);
  cells[4] = chord(6);
  cells[8] = chord(8);
  cells[12] = chord(10, 1);
  st.pattern().halfBeatAhead = true;
  st.pattern().steps[42] = 100;
  st.pattern().steps[90] = 80;
  st.play();

  std::vector<std::pair<uint32_t, uint32_t>> ons;
  for (size_t i = 0; i < st.port.words.size(); ++i) {
    if ((st.port.words[i] & 0xF0) == 0x90 && (st.port.words[i] & 0x0F) == 0) {
      ons.push_back({st.port.times[i], st.port.words[i]});
    }
  }
  auto at = [&](int t) { return st.tickTime(t); };
  EXPECT_EQ(ons, (std::vector<std::pair<uint32_t, uint32_t>>{{at(42), noteOn(60, 100)},
                                                             {at(42), noteOn(64, 100)},
                                                             {at(42), noteOn(67, 100)},
                                                             {at(90), noteOn(65, 80)},
                                                             {at(90), noteOn(69, 80)},
                                                             {at(90), noteOn(72, 80)},
                                                             {at(138), noteOn(67, 100)},
                                                             {at(138), noteOn(71, 100)},
                                                             {at(138), noteOn(74, 100)},
                                                             {at(186), noteOn(69, 80)},
                                                             {at(186), noteOn(72, 80)},
                                                             {at(186), noteOn(76, 80)}}));
}

// Window notifications ---------------------------------------------------

TEST(Transport, ChorusNumberCountsJoinedChorusesAndJumpsBack) {
  struct Case {
    int endBar, from, to, intro, ending, choruses;
    std::vector<std::string> chorus;
  };
  for (const Case& c : {
           // Joined choruses: a jump back to an earlier bar starts a chorus.
           Case{8, 1, 8, 0, 0, 2, {"chorus 0", "chorus 1", "chorus 2"}},
           // 1-12, 5-8, 13-16: the jump forward to the ending is no chorus.
           Case{16, 1, 16, 4, 4, 2, {"chorus 0", "chorus 1", "chorus 2"}},
           Case{24, 1, 24, 4, 4, 3, {"chorus 0", "chorus 1", "chorus 2", "chorus 3"}},
           // Count bars between choruses.
           Case{16, 5, 8, 4, 4, 2, {"chorus 0", "chorus 1", "chorus 2"}},
       }) {
    Stage st;
    st.useMarkers(c.endBar, c.from, c.to, c.intro, c.ending, c.choruses);
    st.chordEverywhereStruckEveryBeat();
    st.stepThrough();
    EXPECT_EQ(st.view.entries("chorus"), c.chorus) << c.endBar << " " << c.from;
    EXPECT_EQ(st.transport.chorus(), static_cast<int>(c.chorus.size()) - 1);
  }
}

TEST(Transport, PageFollowsTheBarWhenItStartsAndCellsLightPerBeat) {
  Stage st;
  st.useMarkers(56, 49, 56, 0, 0, 1);  // bars on page 3
  st.chordEverywhereStruckEveryBeat();
  ASSERT_EQ(st.transport.clickStart(0), StartClick::kStarted);
  for (int t = 0; t < 47; ++t) st.transport.PlayTick();
  EXPECT_TRUE(st.view.entries("page").empty());
  for (uint32_t colour : st.view.cellColours) EXPECT_EQ(colour, kUnlitCellColour);

  st.transport.PlayTick();  // bar 49 begins
  EXPECT_EQ(st.view.entries("page"), (std::vector<std::string>{"page 2"}));
  EXPECT_EQ(st.view.cellColours[0], kLitCellColour);
  EXPECT_EQ(st.transport.litCell(), 0);
  for (int t = 0; t < 12 + 12; ++t) st.transport.PlayTick();  // two beats on
  EXPECT_EQ(st.transport.litCell(), 2);
  EXPECT_EQ(st.view.cellColours[2], kLitCellColour);
  EXPECT_EQ(std::count(st.view.cellColours.begin(), st.view.cellColours.end(), kLitCellColour), 1);

  while (st.transport.running()) st.transport.PlayTick();
  EXPECT_EQ(st.view.entries("page").size(), 1u);
  EXPECT_EQ(std::count(st.view.cellColours.begin(), st.view.cellColours.end(), kLitCellColour), 0);
  EXPECT_EQ(st.view.page, 2);  // the page stays where the performance left it
}

TEST(Transport, ChordStripShowsTheChordOneBarAheadAndKeepsTheLastOne) {
  Stage st;
  st.useMarkers(4, 1, 4, 0, 0, 1);
  auto& cells = st.song.chart.cells;
  cells[0] = chord(1);
  cells[2] = chord(6);
  cells[4] = chord(8, 0, 0, 1);
  const harmony::Notation notation{};
  st.transport.setNotation(notation);
  const std::string c = harmony::ChordSymbol(cells[0], notation);
  const std::string f = harmony::ChordSymbol(cells[2], notation);
  const std::string g7 = harmony::ChordSymbol(cells[4], notation);

  ASSERT_EQ(st.transport.clickStart(0), StartClick::kStarted);
  using Strip = std::array<std::string, kStripRows>;
  std::vector<Strip> beats{st.view.strip};
  for (int beat = 0; beat < 6; ++beat) {
    for (int t = 0; t < 12; ++t) st.transport.PlayTick();
    beats.push_back(st.view.strip);
    // The transport keeps the rows it shows.
    EXPECT_EQ(st.transport.strip(), st.view.strip);
  }
  EXPECT_EQ(beats[0], (Strip{c, "", "", "", ""}));
  EXPECT_EQ(beats[1], (Strip{"", c, "", "", ""}));
  EXPECT_EQ(beats[2], (Strip{f, "", c, "", ""}));
  EXPECT_EQ(beats[3], (Strip{"", f, "", c, ""}));
  // Bar 1 begins: row 4 shows the chord now playing.
  EXPECT_EQ(beats[4], (Strip{g7, "", f, "", c}));
  // An empty row above keeps the last chord in row 4.
  EXPECT_EQ(beats[5], (Strip{"", g7, "", f, c}));
  EXPECT_EQ(beats[6], (Strip{"", "", g7, "", f}));
}

// The clock --------------------------------------------------------------

TEST(Transport, EveryTempoRowKeepsItsExactPeriodOverTheSong) {
  // The old rule (next due = reading + K / T, fraction dropped) ran each tick
  // a millisecond long and lost up to 2 % against the label and the exports.
  for (int row = 0; row < song::kTempoRows; ++row) {
    for (int count : {4, 3}) {
      Stage st(1000);
      st.useMarkers(4, 1, 4, 0, 0, 1);
      st.chordEverywhereStruckEveryBeat();
      st.song.settings.tempoIndex = static_cast<int16_t>(row);
      st.pattern().count = static_cast<uint8_t>(count);
      const std::vector<uint32_t> ticks = st.play();
      ASSERT_EQ(ticks.size(), 240u);
      const uint64_t k = count == 3 ? 3666 : 5000;
      const uint64_t t = static_cast<uint64_t>(tempoOfRow(row));
      for (size_t n = 0; n < ticks.size(); ++n) {
        // Never before tick n's exact time, and on the first reading after it.
        ASSERT_EQ(ticks[n], st.start + 1 + n * k / t) << row << "/" << count << " tick " << n;
      }
    }
  }
}

TEST(Transport, ClockWrapDuringPlayKeepsTheSpacing) {
  Stage st(0xFFFFFFFFu - 1500u);
  st.useMarkers(4, 1, 4, 0, 0, 1);
  st.chordEverywhereStruckEveryBeat();
  const std::vector<uint32_t> ticks = st.play();
  ASSERT_EQ(ticks.size(), 240u);
  EXPECT_EQ(ticks[0], st.start + 1);
  EXPECT_LT(ticks.back(), st.start);  // the clock did wrap
  for (size_t i = 1; i < ticks.size(); ++i)
    ASSERT_EQ(ticks[i] - ticks[0], static_cast<uint32_t>(i) * 5000u / 120u) << i;
}

// Options of a practice export ----------------------------------------

TEST(Transport, CountInGivesTheBarsOfClicksBeforeTheFirstBar) {
  for (int countIn : {0, 1, 2}) {
    SCOPED_TRACE(countIn);
    Stage st;
    st.useMarkers(8, 1, 4, 0, 0, 1);  // bars 1-4 once
    st.chordEverywhereStruckEveryBeat();
    st.transport.setOptions({.countInBars = countIn});
    const int ticks = st.stepThrough();
    EXPECT_EQ(ticks, 48 * (4 + countIn));
    // Clicks only in the count-in, and the first strike right after it.
    EXPECT_EQ(count(st.port.words, 0x5F2599), 4 * countIn);
    const auto strike = std::find(st.port.words.begin(), st.port.words.end(), noteOn(60, 100));
    const auto clicks = std::count(st.port.words.begin(), strike, 0x5F2599);
    EXPECT_EQ(clicks, 4 * countIn);
    // Chorus 1 begins with bar 1, also when nothing comes before it.
    EXPECT_EQ(st.view.entries("chorus"), (std::vector<std::string>{"chorus 0", "chorus 1"}));
  }
}

TEST(Transport, TempoStepRaisesTheTempoAsEachChorusBegins) {
  struct Segment {
    int fromTick;
    int tempo;  // beats per minute of the ticks from fromTick on
  };
  struct Case {
    const char* what;
    int endBar, choruses, countIn, row, step;
    std::vector<Segment> segments;
    int ticks, lastRow;
  };
  const Case cases[] = {
      // Each count bar between choruses at its chorus's tempo.
      {"count bars between choruses",
       8,
       3,
       1,
       kTempo120,
       2,
       {{0, 120}, {240, 130}, {480, 140}},
       720,
       18},
      // A joined chorus speeds up on the jump back; the count-in keeps the song's tempo.
      {"joined choruses after two count bars",
       4,
       3,
       2,
       kTempo120,
       2,
       {{0, 120}, {288, 130}, {480, 140}},
       672,
       18},
      {"the last row is the limit", 8, 3, 0, 44, 5, {{0, 290}, {192, 300}}, 672, 45},
      // A damaged song's row plays as row 0, and the steps count from there.
      {"a row outside the list", 8, 2, 1, 46, 2, {{0, 50}, {240, 60}}, 480, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage st;
    st.useMarkers(c.endBar, 1, 4, 0, 0, c.choruses);
    st.song.settings.tempoIndex = static_cast<int16_t>(c.row);
    st.chordEverywhereStruckEveryBeat();
    st.transport.setOptions({.countInBars = c.countIn, .tempoStepRows = c.step});
    const std::vector<uint32_t> ticks = st.play();
    ASSERT_EQ(ticks.size(), static_cast<size_t>(c.ticks));
    // Tick i is due after the exact periods of the ticks before it and runs
    // on the first reading past that.
    double due = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
      const double ran = static_cast<double>(ticks[i] - st.start) - 1;
      constexpr double kRounding = 1e-6;  // of the sum in doubles
      ASSERT_GT(ran, due - 1 - kRounding) << "tick " << i;
      ASSERT_LE(ran, due + kRounding) << "tick " << i;
      int tempo = 0;
      for (const Segment& s : c.segments) {
        if (static_cast<int>(i) >= s.fromTick) tempo = s.tempo;
      }
      due += 5000.0 / tempo;
    }
    EXPECT_EQ(st.transport.tempoRow(), c.lastRow);
  }
}

}  // namespace
}  // namespace kov::playback
