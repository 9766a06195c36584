#include "playback/band.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "playback/band_style.h"
#include "playback/transport.h"
#include "playback_fixtures.h"
#include "recording_port.h"
#include "virtual_clock.h"

namespace kov::playback {
namespace {

using test::chord;

// A word as the performance sent it: the tick of the performance (0 at the
// first tick of the opening count bar) and the part it belongs to.
struct Sent {
  int tick;
  Part part;
  uint32_t word;
  uint32_t delayUs = 0;
  int status() const { return static_cast<int>(word & 0xF0); }
  int channel() const { return static_cast<int>(word & 0x0F); }
  int key() const { return static_cast<int>((word >> 8) & 0x7F); }
  int velocity() const { return static_cast<int>((word >> 16) & 0x7F); }
  bool noteOn() const { return status() == 0x90 && velocity() != 0; }
  bool noteOff() const { return status() == 0x80 || (status() == 0x90 && velocity() == 0); }
};

class PartPort final : public midi::MidiOutPort {
 public:
  void send(uint32_t word) override { sendPart(Part::kChords, word, 0); }
  void sendPart(Part part, uint32_t word, uint32_t delayUs) override {
    sent.push_back({tick, part, word, delayUs});
  }
  std::vector<uint32_t> words(std::initializer_list<Part> parts) const {
    std::vector<uint32_t> out;
    for (const Sent& s : sent) {
      if (std::find(parts.begin(), parts.end(), s.part) != parts.end()) out.push_back(s.word);
    }
    return out;
  }
  int tick = 0;
  std::vector<Sent> sent;
};

// A chart to play, written as a lead sheet would be: cells by index.
struct Chart {
  std::string name;
  int endBar;
  int choruses;
  int count;  // the pattern's clicks per bar
  std::vector<std::pair<int, harmony::ChordCell>> cells;
  bool relative = false;
  int key = 0;
  int intro = 0;
  int ending = 0;
};

// Minor, seventh, major seventh, on-bass.
harmony::ChordCell m7(uint8_t root) {
  return chord(root, 1, 0, 1);
}
harmony::ChordCell dom7(uint8_t root, uint8_t bass = 0) {
  return chord(root, 0, 0, 1, 0, 0, 0, bass);
}
harmony::ChordCell maj7(uint8_t root) {
  return chord(root, 0, 0, 2);
}

std::vector<Chart> charts() {
  std::vector<Chart> out;
  // C=1 ... B=12.
  out.push_back({"two-five-one", 4, 3, 4, {{0, m7(3)}, {4, dom7(8)}, {8, maj7(1)}}});
  out.push_back({"blues with on-bass chords",
                 12,
                 2,
                 4,
                 {{0, dom7(6)},
                  {4, dom7(11)},
                  {8, dom7(6, 10)},  // F7/A
                  {12, dom7(6)},
                  {16, dom7(11)},
                  {20, chord(12, 3)},                   // Bdim
                  {24, chord(6, 0, 0, 0, 0, 0, 0, 1)},  // F/C
                  {28, dom7(3)},
                  {32, m7(8)},
                  {36, dom7(1)},
                  {40, dom7(6)},
                  {42, dom7(3, 7)},  // D7/F#
                  {44, m7(8)},
                  {46, dom7(1, 5)}}});  // C7/E
  out.push_back({"a waltz",
                 8,
                 2,
                 3,
                 {{0, chord(1)},
                  {4, m7(10)},
                  {8, m7(3)},
                  {12, dom7(8)},
                  {16, chord(6)},
                  {20, chord(1, 0, 0, 0, 0, 0, 0, 8)},
                  {24, dom7(8)},
                  {28, chord(1)}}});
  out.push_back({"a bossa",
                 8,
                 2,
                 4,
                 {{0, m7(10)},
                  {4, dom7(3)},
                  {8, m7(8)},
                  {12, dom7(1)},
                  {16, maj7(6)},
                  {20, chord(6, 1, 0, 1)},
                  {24, m7(5)},
                  {26, dom7(10, 2)},
                  {28, maj7(3)}}});
  out.push_back({"chords changing mid-bar",
                 4,
                 2,
                 4,
                 {{0, chord(1)},
                  {1, m7(10)},
                  {2, m7(3)},
                  {3, dom7(8)},
                  {4, maj7(6)},
                  {6, dom7(11)},
                  {8, chord(5, 1)},
                  {9, chord(4)},
                  {12, dom7(8)},
                  {14, chord(2)}}});
  out.push_back({"a one-chord vamp", 4, 3, 4, {{0, dom7(3)}}});
  // In G: I, vi, ii7, V7/VII (the on-bass in the key too).
  out.push_back({"a relative song",
                 8,
                 2,
                 4,
                 {{0, chord(1)},
                  {4, m7(10)},
                  {8, m7(3)},
                  {12, dom7(8, 12)},
                  {16, chord(1)},
                  {20, chord(6, 0, 0, 0, 0, 0, 0, 10)},
                  {24, dom7(8)},
                  {28, chord(1)}},
                 true,
                 7});
  // An intro and an ending, for the drummer's fills.
  out.push_back({"intro and ending",
                 16,
                 2,
                 4,
                 {{0, chord(1)}, {16, m7(10)}, {32, m7(3)}, {48, dom7(8)}},
                 false,
                 0,
                 4,
                 4});
  return out;
}

struct Performance {
  std::vector<Sent> sent;
  std::vector<uint8_t> entries;  // the play order entry of each tick
  song::Song song;
};

song::Song songOf(const Chart& c) {
  song::Song s = test::songWithMarkers(c.endBar, 1, c.endBar, c.intro, c.ending, c.choruses);
  for (const auto& [index, cell] : c.cells) s.chart.cells[static_cast<size_t>(index)] = cell;
  s.settings.relative = c.relative;
  s.settings.key = static_cast<int16_t>(c.key);
  s.settings.pattern = 3;
  s.settings.tempoIndex = 14;
  return s;
}

patterns::PatternBank bankWithCount(int count) {
  patterns::PatternBank bank;
  auto& p = bank.slots[3];
  p.name = "test";
  p.count = static_cast<uint8_t>(count);
  for (int s = 0; s < patterns::kSteps; s += 12) p.steps[static_cast<size_t>(s)] = 100;
  return bank;
}

// Plays `song` tick by tick as an export does.
Performance perform(const song::Song& song, const patterns::PatternBank& bank,
                    const std::array<bool, kParts>& mutes = {},
                    const PerformanceOptions& options = {}) {
  Performance out;
  out.song = song;
  PartPort port;
  test::LoggingView view;
  Transport transport(out.song, bank, port, view);
  transport.setMutes(mutes);
  transport.setOptions(options);
  EXPECT_EQ(transport.clickStart(0), StartClick::kStarted);
  while (transport.running()) {
    out.entries.push_back(transport.entry());
    transport.PlayTick();
    ++port.tick;
  }
  out.sent = port.sent;
  return out;
}

// The expected bass note of a cell, from the chart itself: the on-bass,
// else the root, moved to the key in a relative song.
int expectedBassClass(const harmony::ChordCell& cell, const song::SongSettings& s) {
  const int offset = s.relative ? s.key : 0;
  const int value = cell.bass != 0 ? cell.bass : cell.root;
  return (value - 1 + offset) % 12;
}

std::vector<Sent> bassOns(const Performance& p) {
  std::vector<Sent> out;
  for (const Sent& s : p.sent) {
    if (s.part == Part::kBass && s.noteOn()) out.push_back(s);
  }
  return out;
}

// The bass Note On at performance tick `tick`, or nullptr.
const Sent* bassAt(const std::vector<Sent>& ons, int tick) {
  for (const Sent& s : ons) {
    if (s.tick == tick) return &s;
  }
  return nullptr;
}

// The cell that sounds at chart cell `index`: the last one written up to it.
harmony::ChordCell soundingCell(const song::Song& song, int index) {
  for (int k = index; k >= 0; --k) {
    if (!song.chart.cells[static_cast<size_t>(k)].empty())
      return song.chart.cells[static_cast<size_t>(k)];
  }
  return {};
}

int cellAt(const Performance& p, int tick) {
  return p.entries[static_cast<size_t>(tick)] * 4 + (tick % kTicksPerBar) / kTicksPerBeat;
}

// A chord starts where a cell holds a chord other than the one sounding on
// the beat before (none after a count bar).
bool changesAt(const Performance& p, int tick) {
  if (tick % kTicksPerBeat != 0 || !isBar(p.entries[static_cast<size_t>(tick)])) return false;
  const harmony::ChordCell& cell = p.song.chart.cells[static_cast<size_t>(cellAt(p, tick))];
  if (cell.empty()) return false;
  const int before = tick - kTicksPerBeat;
  if (before < 0 || !isBar(p.entries[static_cast<size_t>(before)])) return true;
  return !(soundingCell(p.song, cellAt(p, before)) == cell);
}

TEST(Band, EveryStyleFollowsEveryChart) {
  for (const Chart& chart : charts()) {
    const patterns::PatternBank bank = bankWithCount(chart.count);
    for (const BandStyle& style : bandStyles()) {
      SCOPED_TRACE(chart.name + " / " + std::string(style.name));
      song::Song song = songOf(chart);
      song.band.on = true;
      song.band.style = std::string(style.name);
      const Performance p = perform(song, bank);
      const std::vector<Sent> ons = bassOns(p);
      ASSERT_FALSE(ons.empty());

      // The chord's bass note exactly where the chord starts.
      int changes = 0;
      for (int t = 0; t < static_cast<int>(p.entries.size()); ++t) {
        if (!changesAt(p, t)) continue;
        ++changes;
        const uint8_t e = p.entries[static_cast<size_t>(t)];
        const auto& cell =
            p.song.chart.cells[static_cast<size_t>(e * 4 + (t % kTicksPerBar) / kTicksPerBeat)];
        const Sent* at = bassAt(ons, t);
        ASSERT_NE(at, nullptr) << "no bass at tick " << t;
        EXPECT_EQ(at->key() % 12, expectedBassClass(cell, p.song.settings)) << "tick " << t;
      }
      EXPECT_GT(changes, 0);

      for (const Sent& s : ons) {
        EXPECT_EQ(s.channel(), 1);
        EXPECT_GE(s.key(), kLowestBass);
        EXPECT_LE(s.key(), kHighestBass);
        // The band rests in the count bars.
        EXPECT_TRUE(isBar(p.entries[static_cast<size_t>(s.tick)])) << s.tick;
      }
      for (const Sent& s : p.sent) {
        if (s.part == Part::kDrums) {
          EXPECT_EQ(s.channel(), 9);
          if (s.noteOn()) {
            EXPECT_TRUE(isBar(p.entries[static_cast<size_t>(s.tick)])) << s.tick;
          }
        }
      }

      // Every Note On of the band gets its Note Off, and no Note Off comes
      // for a key that does not sound.
      for (Part part : {Part::kBass, Part::kDrums}) {
        std::map<int, int> sounding;
        for (const Sent& s : p.sent) {
          if (s.part != part) continue;
          if (s.noteOn()) {
            EXPECT_EQ(sounding[s.key()], 0) << "key " << s.key() << " struck again at " << s.tick;
            ++sounding[s.key()];
          } else if (s.noteOff()) {
            EXPECT_EQ(sounding[s.key()], 1) << "stray Note Off at " << s.tick;
            sounding[s.key()] = 0;
          }
        }
        for (const auto& [key, n] : sounding) EXPECT_EQ(n, 0) << "key " << key << " left on";
      }

      // Swing and shuffle play their off-beats on the triplet grid.
      if (style.swing) {
        for (const Sent& s : p.sent) {
          if ((s.part == Part::kBass || s.part == Part::kDrums) && s.noteOn()) {
            EXPECT_EQ((s.tick % kTicksPerBeat) % 4, 0) << "tick " << s.tick;
          }
        }
      }
    }
  }
}

TEST(Band, AWalkingLineStepsIntoEveryChange) {
  const BandStyle* swing = bandStyleNamed("swing");
  ASSERT_NE(swing, nullptr);
  ASSERT_TRUE(swing->walking);
  for (const Chart& chart : charts()) {
    SCOPED_TRACE(chart.name);
    song::Song song = songOf(chart);
    song.band.on = true;
    song.band.style = "swing";
    const Performance p = perform(song, bankWithCount(chart.count));
    const std::vector<Sent> ons = bassOns(p);
    // Quarter notes on every beat of every bar but the last.
    const int lastBarStart = static_cast<int>(p.entries.size()) - kTicksPerBar;
    for (int t = 0; t < lastBarStart; t += kTicksPerBeat) {
      if (isBar(p.entries[static_cast<size_t>(t)])) {
        EXPECT_NE(bassAt(ons, t), nullptr) << t;
      }
    }
    for (size_t i = 1; i < ons.size(); ++i) {
      EXPECT_LE(std::abs(ons[i].key() - ons[i - 1].key()), 9)
          << "leap from tick " << ons[i - 1].tick << " to " << ons[i].tick;
      EXPECT_EQ(ons[i].tick % kTicksPerBeat, 0);
    }
    // The beat before a change (where it is not a change itself) is a half
    // or whole step from the change's note.
    int approaches = 0;
    for (int t = kTicksPerBeat; t < static_cast<int>(p.entries.size()); t += kTicksPerBeat) {
      if (!changesAt(p, t) || changesAt(p, t - kTicksPerBeat)) continue;
      const Sent* before = bassAt(ons, t - kTicksPerBeat);
      if (before == nullptr) continue;  // after a count bar
      const int step = std::abs(bassAt(ons, t)->key() - before->key());
      EXPECT_TRUE(step == 1 || step == 2) << "approach to tick " << t << " is " << step;
      ++approaches;
    }
    // Where every beat changes, or nothing after the first chord, there is
    // nothing to approach.
    if (chart.name != "chords changing mid-bar" && chart.name != "a one-chord vamp") {
      EXPECT_GT(approaches, 0);
    }
  }
}

TEST(Band, TheLineChangesFromChorusToChorusAndIsTheSameEveryTime) {
  song::Song song = songOf(charts()[0]);  // two-five-one, three choruses of four bars
  song.band.on = true;
  song.band.style = "swing";
  const auto bank = bankWithCount(4);
  const Performance a = perform(song, bank);
  const Performance b = perform(song, bank);
  std::vector<uint32_t> wa, wb;
  for (const Sent& s : a.sent) wa.push_back(s.word);
  for (const Sent& s : b.sent) wb.push_back(s.word);
  EXPECT_EQ(wa, wb);

  // The bass keys of each chorus (48 * 4 ticks after the count bar).
  std::vector<std::vector<int>> choruses(3);
  for (const Sent& s : bassOns(a)) {
    const int chorus = (s.tick - kTicksPerBar) / (4 * kTicksPerBar);
    if (chorus >= 0 && chorus < 3) choruses[static_cast<size_t>(chorus)].push_back(s.key());
  }
  EXPECT_NE(choruses[0], choruses[1]);
}

TEST(Band, TheRockBackbeatHasTheSnareOnTwoAndFour) {
  for (const Chart& chart : charts()) {
    SCOPED_TRACE(chart.name);
    song::Song song = songOf(chart);
    song.band.on = true;
    song.band.style = "rock";
    const Performance p = perform(song, bankWithCount(chart.count));
    std::set<int> snares;
    for (const Sent& s : p.sent) {
      if (s.part == Part::kDrums && s.noteOn() && s.key() == kit::kSnare) snares.insert(s.tick);
    }
    const int lastBarStart = static_cast<int>(p.entries.size()) - kTicksPerBar;
    int bars = 0;
    for (int t = 0; t < lastBarStart; t += kTicksPerBar) {
      if (!isBar(p.entries[static_cast<size_t>(t)])) continue;
      ++bars;
      EXPECT_TRUE(snares.count(t + 12)) << "beat 2 of the bar at " << t;
      EXPECT_TRUE(snares.count(t + 36)) << "beat 4 of the bar at " << t;
      EXPECT_FALSE(snares.count(t)) << "beat 1 of the bar at " << t;
    }
    EXPECT_GT(bars, 0);
  }
}

TEST(Band, TheDrummerMarksChorusesSectionsAndTheEnd) {
  const Chart chart = charts().back();  // intro 4, ending 4, two choruses of 16
  song::Song song = songOf(chart);
  song.band.on = true;
  song.band.style = "8beat";
  const Performance p = perform(song, bankWithCount(4));
  std::map<int, std::set<int>> hits;  // bar start tick -> keys struck in that bar
  std::map<int, std::vector<int>> hitTicks;
  for (const Sent& s : p.sent) {
    if (s.part != Part::kDrums || !s.noteOn()) continue;
    const int bar = s.tick / kTicksPerBar * kTicksPerBar;
    hits[bar].insert(s.key());
    if (s.key() == kit::kCrash) hitTicks[bar].push_back(s.tick - bar);
  }
  // Count, bars 1-12, bars 5-8, bars 13-16: a crash at the start of each
  // chorus, on its first beat.
  const int chorus1 = kTicksPerBar;
  const int chorus2 = kTicksPerBar * 13;
  for (int bar : {chorus1, chorus2}) {
    ASSERT_TRUE(hits[bar].count(kit::kCrash)) << bar;
    EXPECT_EQ(hitTicks[bar], std::vector<int>{0});
  }
  // Fills (the toms) in the bar before the bar after the intro, before the
  // next chorus, before the ending and before the last bar.
  const std::set<int> fillBars = {kTicksPerBar * 4, kTicksPerBar * 12, kTicksPerBar * 16,
                                  kTicksPerBar * 19};
  const int lastBar = static_cast<int>(p.entries.size()) - kTicksPerBar;
  for (const auto& [bar, keys] : hits) {
    if (bar == lastBar) continue;
    EXPECT_EQ(keys.count(kit::kLowTom) == 1, fillBars.count(bar) == 1) << "bar at " << bar;
  }
  // The final hit: crash and bass drum together on the first beat, nothing
  // after.
  EXPECT_EQ(hits[lastBar], (std::set<int>{kit::kCrash, kit::kKick}));
  EXPECT_EQ(hitTicks[lastBar], std::vector<int>{0});
}

TEST(Band, MuteAndLevelDoWhatTheySay) {
  song::Song song = songOf(charts()[1]);
  song.band.on = true;
  song.band.style = "shuffle";
  const auto bank = bankWithCount(4);
  const Performance full = perform(song, bank);

  // Each part muted alone: its Note Ons are gone, everything else is as it was.
  for (int part = 0; part < kParts; ++part) {
    SCOPED_TRACE(part);
    std::array<bool, kParts> mutes{};
    mutes[static_cast<size_t>(part)] = true;
    const Performance muted = perform(song, bank, mutes);
    std::vector<uint32_t> expected, got;
    for (const Sent& s : full.sent) {
      if (!(static_cast<int>(s.part) == part && s.noteOn())) expected.push_back(s.word);
    }
    for (const Sent& s : muted.sent) got.push_back(s.word);
    EXPECT_EQ(got, expected);
  }

  // A level scales the velocities of its part only; 0 silences it.
  struct Case {
    int part;
    uint8_t level;
  };
  for (const Case& c : {Case{0, 64}, Case{1, 100}, Case{2, 1}, Case{3, 0}}) {
    SCOPED_TRACE(c.part);
    song::Song leveled = song;
    leveled.band.levels[static_cast<size_t>(c.part)] = c.level;
    const Performance p = perform(leveled, bank);
    std::vector<Sent> expected;
    for (const Sent& s : full.sent) {
      if (static_cast<int>(s.part) != c.part || !s.noteOn()) {
        expected.push_back(s);
        continue;
      }
      if (c.level == 0) continue;
      Sent scaled = s;
      const int v = std::max(1, (s.velocity() * c.level + 63) / 127);
      scaled.word = (s.word & 0xFFFF) | (static_cast<uint32_t>(v) << 16);
      expected.push_back(scaled);
    }
    ASSERT_EQ(p.sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(p.sent[i].word, expected[i].word) << i;
    }
  }
}

TEST(Band, TheBandLeavesTheChordsAndTheCountAsTheyAre) {
  for (const Chart& chart : charts()) {
    SCOPED_TRACE(chart.name);
    const auto bank = bankWithCount(chart.count);
    song::Song off = songOf(chart);
    off.settings.countMode = 1;  // clicks all through, beside the drums
    const Performance without = perform(off, bank);
    song::Song on = off;
    on.band.on = true;
    on.band.style = "bossa";
    const Performance with = perform(on, bank);
    std::vector<uint32_t> plain, chordsAndCount;
    for (const Sent& s : without.sent) plain.push_back(s.word);
    for (const Sent& s : with.sent) {
      if (s.part == Part::kChords || s.part == Part::kCount) chordsAndCount.push_back(s.word);
    }
    EXPECT_EQ(chordsAndCount, plain);
    // Without the band the parts are the chords and the count alone.
    for (const Sent& s : without.sent) {
      EXPECT_TRUE(s.part == Part::kChords || s.part == Part::kCount);
    }
  }
}

TEST(Band, LivePlayAndTheExportSendTheSameStream) {
  song::Song song = songOf(charts()[1]);
  song.band.on = true;
  song.band.style = "swing";
  const auto bank = bankWithCount(4);
  const Performance exported = perform(song, bank);

  test::VirtualClock clock(1000);
  test::RecordingPort live(clock);
  test::LoggingView view;
  Transport transport(song, bank, live, view);
  ASSERT_EQ(playToEnd(transport, clock), StartClick::kStarted);
  std::vector<uint32_t> words;
  for (const Sent& s : exported.sent) words.push_back(s.word);
  EXPECT_EQ(live.words, words);
}

TEST(Band, TheBassFollowsTheKeyAsEachChorusMovesIt) {
  // Two-five-one, three choruses joined, each a fourth up: the changes of
  // chorus n sound 5 n semitones up.
  for (const char* style : {"swing", "bossa"}) {
    SCOPED_TRACE(style);
    song::Song song = songOf(charts()[0]);
    song.band.on = true;
    song.band.style = style;
    PerformanceOptions options;
    options.keyStepSemitones = 5;
    const Performance p = perform(song, bankWithCount(4), {}, options);
    const std::vector<Sent> ons = bassOns(p);
    int checked = 0;
    for (int t = 0; t < static_cast<int>(p.entries.size()); ++t) {
      if (!changesAt(p, t)) continue;
      const int chorus = (t - kTicksPerBar) / (4 * kTicksPerBar);
      const auto& cell = p.song.chart.cells[static_cast<size_t>(cellAt(p, t))];
      const Sent* at = bassAt(ons, t);
      ASSERT_NE(at, nullptr) << t;
      EXPECT_EQ(at->key() % 12, (expectedBassClass(cell, p.song.settings) + 5 * chorus) % 12)
          << "tick " << t;
      checked += chorus > 0;
    }
    EXPECT_GT(checked, 0);
  }
}

TEST(Band, StopAndPauseReleaseTheBand) {
  song::Song song = songOf(charts()[0]);
  song.band.on = true;
  song.band.style = "ballad";
  const auto bank = bankWithCount(4);
  for (bool pause : {false, true}) {
    SCOPED_TRACE(pause);
    test::VirtualClock clock(0, test::VirtualClock::Wake::kOnAction);
    test::RecordingPort port(clock);
    test::LoggingView view;
    Transport transport(song, bank, port, view);
    // Into the second bar, where the bass and the crash ring.
    if (pause) {
      clock.at(2500, [&] { transport.clickPause(clock.nowMs()); });
      clock.at(2600, [&] {
        // Held: nothing of the band sounds.
        EXPECT_TRUE(test::notesLeftSounding(port.words, 1).empty());
        for (uint8_t n : test::notesLeftSounding(port.words, 9)) EXPECT_EQ(n, 37);
        transport.clickStart(clock.nowMs());
      });
    } else {
      clock.at(2500, [&] { transport.clickStart(clock.nowMs()); });
    }
    ASSERT_EQ(playToEnd(transport, clock), StartClick::kStarted);
    EXPECT_FALSE(transport.running());
    EXPECT_TRUE(test::notesLeftSounding(port.words, 1).empty());
    // Only the count clicks, which never get a Note Off, are left on the
    // percussion channel.
    for (uint8_t n : test::notesLeftSounding(port.words, 9)) EXPECT_EQ(n, 37);
  }
}

TEST(Band, HumanisedNotesSoundALittleBehindTheirTicks) {
  struct Case {
    const char* style;
    bool humanise;
    int tempoRow;
    int count;
  };
  for (const Case& c :
       {Case{"swing", true, 14, 4}, Case{"rock", true, 0, 4},
        Case{"waltz", true, song::kTempoRows - 1, 3}, Case{"bossa", false, 14, 4}}) {
    SCOPED_TRACE(std::string(c.style) + (c.humanise ? " humanised" : " plain"));
    song::Song song = songOf(charts()[c.count == 3 ? 2 : 1]);
    song.band.on = true;
    song.band.style = c.style;
    song.band.humanise = c.humanise;
    song.settings.tempoIndex = static_cast<int16_t>(c.tempoRow);
    const auto bank = bankWithCount(c.count);
    const Performance p = perform(song, bank);
    const TickPeriod period = tickPeriodOf(c.tempoRow, c.count);
    // A few milliseconds at most, and never as far as a quarter of a tick.
    const double bound = std::min(6000.0, 1000.0 * period.ms() / 4);

    std::set<uint32_t> delays;
    std::map<int, std::set<uint32_t>> chordStrikes;  // tick -> delays of its chord's notes
    for (const Sent& s : p.sent) {
      EXPECT_LE(s.delayUs, bound) << "tick " << s.tick;
      if (!s.noteOn()) continue;
      if (s.part == Part::kCount) {
        EXPECT_EQ(s.delayUs, 0u) << "the click at " << s.tick;
      }
      if (s.part == Part::kChords) chordStrikes[s.tick].insert(s.delayUs);
      if (s.part != Part::kCount) delays.insert(s.delayUs);
    }
    if (!c.humanise) {
      EXPECT_EQ(delays, std::set<uint32_t>{0});
      continue;
    }
    // Scattered, not one shift for all.
    EXPECT_GT(delays.size(), 20u);
    EXPECT_GT(*delays.rbegin(), bound / 2);
    // A chord moves as one.
    for (const auto& [tick, d] : chordStrikes) EXPECT_EQ(d.size(), 1u) << "tick " << tick;
    // The same song, the same timing.
    const Performance again = perform(song, bank);
    ASSERT_EQ(again.sent.size(), p.sent.size());
    for (size_t i = 0; i < p.sent.size(); ++i) {
      EXPECT_EQ(again.sent[i].word, p.sent[i].word) << i;
      EXPECT_EQ(again.sent[i].delayUs, p.sent[i].delayUs) << i;
    }
  }
}

TEST(BandStyles, EveryFactoryPatternHasItsStyle) {
  struct Case {
    int slot;
    std::string_view style;
  };
  for (const Case& c :
       {Case{1, "ballad"}, Case{4, "8beat"}, Case{5, "16beat"}, Case{7, "rock"}, Case{8, "ballad"},
        Case{9, "shuffle"}, Case{10, "slowrock"}, Case{11, "swing"}, Case{12, "waltz"},
        Case{13, "sixeight"}, Case{14, "bossa"}, Case{15, "samba"}, Case{16, "reggae"},
        Case{17, "8beat"}}) {
    const BandStyle* s = bandStyleForPattern(c.slot, 4);
    ASSERT_NE(s, nullptr) << c.slot;
    EXPECT_EQ(s->name, c.style) << c.slot;
  }
  for (int slot = 1; slot <= 17; ++slot) EXPECT_NE(bandStyleForPattern(slot, 4), nullptr) << slot;
  EXPECT_EQ(bandStyleForPattern(0, 4), nullptr);  // no backing, no band
  // A user's pattern plays with the style of its meter.
  EXPECT_EQ(bandStyleForPattern(20, 3)->name, "waltz");
  EXPECT_EQ(bandStyleForPattern(20, 6)->name, "sixeight");
  EXPECT_EQ(bandStyleForPattern(20, 12)->name, "shuffle");
  EXPECT_EQ(bandStyleForPattern(20, 4)->name, "8beat");
  EXPECT_EQ(bandStyleNamed("polka"), nullptr);
  // General MIDI basses: acoustic for swing, bossa, ballad, waltz.
  for (std::string_view name : {"swing", "bossa", "ballad", "waltz"}) {
    EXPECT_EQ(bandStyleNamed(name)->bassProgram, bass::kAcoustic) << name;
  }
  for (std::string_view name : {"8beat", "16beat", "reggae"}) {
    EXPECT_EQ(bandStyleNamed(name)->bassProgram, bass::kFinger) << name;
  }
}

TEST(Band, ThePatternsStyleAndTheBassProgramOpenThePerformance) {
  song::Song song = songOf(charts()[0]);
  song.band.on = true;  // no style named: the pattern's
  song.settings.pattern = 11;
  patterns::PatternBank bank = bankWithCount(4);
  bank.slots[11] = bank.slots[3];
  const Performance p = perform(song, bank);
  ASSERT_GE(p.sent.size(), 2u);
  EXPECT_EQ(p.sent[0].word, midi::shortMessage(0xC0, 0));
  EXPECT_EQ(p.sent[1].word, midi::shortMessage(0xC1, bass::kAcoustic));
  EXPECT_EQ(p.sent[1].part, Part::kBass);
  // Swing: a walking line, one quarter note per beat of the first bar.
  int firstBar = 0;
  for (const Sent& s : bassOns(p)) firstBar += s.tick >= kTicksPerBar && s.tick < 2 * kTicksPerBar;
  EXPECT_EQ(firstBar, 4);
}

}  // namespace
}  // namespace kov::playback
