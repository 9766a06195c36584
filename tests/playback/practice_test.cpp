// The practice options of a performance: keys that move each chorus, loops
// of a few bars, the top of the tempo steps.
#include "playback/practice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "harmony/chord_symbol.h"
#include "playback/transport.h"
#include "playback_fixtures.h"
#include "song/transpose.h"

namespace kov::playback {
namespace {

using test::chord;

// Every word a performance sends, with the tick it was sent in (the start
// click's words in tick 0), played without a clock as an export plays.
struct Recorded {
  struct Word {
    int tick;
    uint32_t word;
  };
  std::vector<Word> words;
  std::vector<std::array<std::string, kStripRows>> strips;  // after each tick
  std::vector<int> keys;                                    // of each tick
  std::vector<uint8_t> entries;                             // at each bar line
  std::string chorus;
  int ticks = 0;
};

class WordsPort final : public midi::MidiOutPort {
 public:
  void send(uint32_t word) override { words.push_back(word); }
  std::vector<uint32_t> words;
};

Recorded perform(const song::Song& song, const patterns::PatternBank& bank,
                 const PerformanceOptions& options, int stopAfterTicks = -1) {
  WordsPort port;
  test::LoggingView view;
  Transport transport(song, bank, port, view);
  transport.setOptions(options);
  Recorded r;
  EXPECT_EQ(transport.clickStart(0), StartClick::kStarted);
  r.entries.push_back(transport.entry());
  size_t seen = 0;
  const auto note = [&](int tick) {
    for (; seen < port.words.size(); ++seen) r.words.push_back({tick, port.words[seen]});
  };
  note(0);
  while (transport.running()) {
    if (r.ticks == stopAfterTicks) transport.clickStart(0);
    r.keys.push_back(transport.keyOffset());
    transport.PlayTick();
    note(r.ticks);
    ++r.ticks;
    r.strips.push_back(transport.strip());
    if (transport.running() && transport.tick() == 0) r.entries.push_back(transport.entry());
  }
  EXPECT_EQ(view.key, 0) << "the key is the song's again after the performance";
  r.chorus = view.chorus;
  return r;
}

// The Note Ons sent in ticks [from, to), as (tick - from, word).
std::vector<std::pair<int, uint32_t>> strikes(const Recorded& r, int from, int to) {
  std::vector<std::pair<int, uint32_t>> out;
  for (const auto& w : r.words) {
    if (w.tick >= from && w.tick < to && (w.word & 0xF0) == 0x90 && (w.word >> 16) != 0) {
      out.emplace_back(w.tick - from, w.word);
    }
  }
  return out;
}

TEST(KeyPlan, StepsGoRoundTheKeysAndRandomKeysVisitEachOnceARound) {
  struct Case {
    int step;
    std::vector<int> first;  // keys of the first choruses
    int distinctInTwelve;
  };
  const Case cases[] = {
      {5, {0, 5, 10, 3, 8, 1}, 12},  // a fourth up: round the circle
      {1, {0, 1, 2, 3}, 12},
      {2, {0, 2, 4, 6, 8, 10, 0}, 6},  // whole steps reach half the keys
      {-5, {0, 7, 2, 9}, 12},          // a fourth down is a fifth up
      {0, {0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    KeyPlan plan(c.step, false, 1);
    for (size_t k = 0; k < c.first.size(); ++k)
      EXPECT_EQ(plan.keyOf(static_cast<int>(k)), c.first[k]);
    std::set<int> keys;
    for (int k = 0; k < 12; ++k) keys.insert(plan.keyOf(k));
    EXPECT_EQ(static_cast<int>(keys.size()), c.distinctInTwelve);
  }

  for (uint32_t seed : {1u, 2u, 12345u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    KeyPlan plan(0, true, seed), again(0, true, seed);
    ASSERT_TRUE(plan.moves());
    EXPECT_EQ(plan.keyOf(0), 0);
    for (int round = 0; round < 4; ++round) {
      std::set<int> keys;
      for (int k = 12 * round; k < 12 * round + 12; ++k) {
        keys.insert(plan.keyOf(k));
        if (k > 0) {
          EXPECT_NE(plan.keyOf(k), plan.keyOf(k - 1)) << "chorus " << k;
        }
      }
      // The first round begins in the song's key; each round holds all twelve.
      EXPECT_EQ(keys.size(), 12u) << "round " << round;
    }
    // Asked in another order, the same keys.
    for (int k = 47; k >= 0; --k) EXPECT_EQ(again.keyOf(k), plan.keyOf(k));
  }
  KeyPlan a(0, true, 1), b(0, true, 2);
  std::vector<int> ka, kb;
  for (int k = 0; k < 12; ++k) {
    ka.push_back(a.keyOf(k));
    kb.push_back(b.keyOf(k));
  }
  EXPECT_NE(ka, kb);
}

// A song of four bars with a chord change in each, struck on every beat
// and, with halfBeatAhead, half a beat early.
struct KeyFixture {
  song::Song song;
  patterns::PatternBank bank;
};
KeyFixture keyFixture(bool relative, bool halfBeatAhead) {
  KeyFixture f;
  f.song = test::songWithMarkers(8, 1, 4, 0, 0, 4);
  auto& st = f.song.settings;
  st.pattern = 3;
  st.tempoIndex = 14;
  st.relative = relative;
  st.key = relative ? 2 : 0;  // D major for a relative song
  auto& cells = f.song.chart.cells;
  cells[0] = chord(1, 0, 0, 2);              // CM7 / IM7
  cells[2] = chord(10, 1, 0, 1);             // Am7 / VIm7
  cells[4] = chord(3, 1, 0, 1, 0, 0, 0, 8);  // Dm7/G / IIm7/V
  cells[8] = chord(8, 0, 0, 1, 1);           // G9 / V9
  cells[12] = chord(6, 0, 0, 2);             // FM7 / IVM7
  patterns::BackingPattern& p = f.bank.slots[3];
  p.count = 4;
  p.halfBeatAhead = halfBeatAhead;
  for (int s = 0; s < patterns::kSteps; s += 12) p.steps[static_cast<size_t>(s)] = 90;
  // The last eighth of each bar: half a beat ahead it strikes the next bar's chord.
  p.steps[42] = p.steps[90] = 70;
  return f;
}

// Each chorus of a performance whose key moves sounds as the first chorus of
// the song moved into that key, and shows its chords so: the strike of
// every chord, the anticipated one too, and the strip.
TEST(Transport, EachChorusPlaysAndShowsTheSongInTheKeyItMovedTo) {
  struct Case {
    const char* what;
    bool relative, halfBeatAhead;
    int playTo;  // 4: the whole song, choruses joined; 3: count bars between them
    bool loop;   // bars 2-3 in place of the markers
    int step;
    bool random;
  };
  const Case cases[] = {
      {"absolute, a fourth up, count bars between choruses", false, false, 3, false, 5, false},
      {"absolute, half steps, joined choruses, half beat ahead", false, true, 4, false, 1, false},
      {"relative, whole steps, joined choruses", true, false, 4, false, 2, false},
      {"relative, random keys, count bars, half beat ahead", true, true, 3, false, 0, true},
      {"a loop of two bars a fourth up, half beat ahead", false, true, 4, true, 5, false},
      {"a loop in random keys, relative", true, false, 4, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyFixture f = keyFixture(c.relative, c.halfBeatAhead);
    f.song.settings.endBar = 4;
    f.song.settings.playTo = static_cast<int16_t>(c.playTo);
    PerformanceOptions options{.keyStepSemitones = c.step, .randomKeys = c.random, .keySeed = 9};
    if (c.loop) {
      options.loopFrom = 1;
      options.loopTo = 2;
      options.loopTimes = 4;
    }
    const Recorded moved = perform(f.song, f.bank, options);

    // Where chorus k (0-based) begins, and how long it is, in ticks.
    const int bars = c.loop ? 2 : c.playTo;
    const bool countBars = !c.loop && c.playTo != 4;
    const int length = 48 * (bars + (countBars ? 1 : 0));
    const int first = countBars ? 0 : 48;  // the count bar belongs to its chorus
    ASSERT_EQ(moved.ticks, (countBars ? 0 : 48) + 4 * length);
    const int ahead = c.halfBeatAhead ? 6 : 0;

    KeyPlan plan(c.step, c.random, 9);
    std::set<int> keysPlayed;
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const int key = plan.keyOf(k);
      keysPlayed.insert(key);
      song::Song plain = f.song;
      song::transposeSong(plain, key);
      PerformanceOptions once = options;
      once.keyStepSemitones = 0;
      once.randomKeys = false;
      once.loopTimes = 1;
      plain.settings.choruses = 1;
      const Recorded reference = perform(plain, f.bank, once);
      const int from = first + k * length;
      EXPECT_EQ(strikes(moved, from - ahead, from + length - ahead),
                strikes(reference, first - ahead, first + length - ahead));
      // The key the transport says it plays, and the strip within the
      // chorus, up to the bar that looks into the next one (its bottom row
      // keeps the chord of the chorus before until a chord comes down).
      EXPECT_EQ(moved.keys[static_cast<size_t>(from + length - 49)], key);
      for (int t = 0; t < length - 48; t += 12) {
        const auto& a = moved.strips[static_cast<size_t>(from + t)];
        const auto& b = reference.strips[static_cast<size_t>(first + t)];
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + 4, b.begin())) << "tick " << t;
      }
    }
    EXPECT_EQ(keysPlayed.size(), 4u);
  }
}

TEST(Transport, ALoopPlaysItsBarsOverAndOverAndStopsAtTheNextBeat) {
  struct Case {
    const char* what;
    int from, to, times, countIn;
    int stopAfterTicks;         // -1: plays to its end
    std::vector<uint8_t> bars;  // entries at the bar lines
    int ticks;
    const char* chorus;
  };
  const Case cases[] = {
      {"bars 5-8 twice after a bar of clicks",
       4,
       7,
       2,
       1,
       -1,
       {kCountBar, 4, 5, 6, 7, 4, 5, 6, 7},
       48 * 9,
       "2"},
      // More passes than the order holds: the player steps back through them.
      {"one bar five times without a count-in", 9, 9, 5, 0, -1, {9, 9, 9, 9, 9}, 48 * 5, "5"},
      {"bars 2-3 seven times after two bars",
       1,
       2,
       7,
       2,
       -1,
       {kCountBar, kCountBar, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2},
       48 * 16,
       "7"},
      // Until stopped: a stop in the middle of a beat ends at that beat's end.
      {"bars 1-4 until stopped in the tenth pass",
       0,
       3,
       0,
       1,
       48 * (1 + 9 * 4 + 2) + 5,
       {},
       48 * (1 + 9 * 4 + 2) + 12,
       "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyFixture f = keyFixture(false, false);
    for (int b = 0; b < song::kBars; ++b)
      f.song.chart.cells[static_cast<size_t>(4 * b)] = chord(1 + b % 12);
    const Recorded r = perform(
        f.song, f.bank,
        {.countInBars = c.countIn, .loopFrom = c.from, .loopTo = c.to, .loopTimes = c.times},
        c.stopAfterTicks);
    EXPECT_EQ(r.ticks, c.ticks);
    if (!c.bars.empty()) {
      EXPECT_EQ(r.entries, c.bars);
    }
    for (uint8_t e : r.entries) {
      if (isBar(e)) {
        EXPECT_TRUE(e >= c.from && e <= c.to) << int(e);
      }
    }
    EXPECT_EQ(r.chorus, c.chorus);
  }
}

TEST(Transport, ALoopWithoutAChordInItsBarsDoesNotStart) {
  KeyFixture f = keyFixture(false, false);  // chords in bars 1-4 only
  WordsPort port;
  StoredTransportView view;
  Transport transport(f.song, f.bank, port, view);
  transport.setOptions({.loopFrom = 5, .loopTo = 6});
  EXPECT_EQ(transport.clickStart(0), StartClick::kNoChord);
  EXPECT_TRUE(port.words.empty());
  // The song's own range is not what a loop asks about.
  f.song.settings.playFrom = 8;
  f.song.settings.playTo = 8;
  transport.setOptions({.loopFrom = 0, .loopTo = 1});
  EXPECT_EQ(transport.clickStart(0), StartClick::kStarted);
}

TEST(Transport, TempoStepsStopAtTheTopTempo) {
  struct Case {
    const char* what;
    int row, step, top;
    bool loop;              // one bar five times in place of the markers
    std::vector<int> rows;  // tempo row of each chorus
  };
  const Case cases[] = {
      {"100 up two rows to 120", 10, 2, 14, false, {10, 12, 14, 14, 14}},
      {"a top between two steps is reached", 10, 3, 14, false, {10, 13, 14, 14, 14}},
      {"a song above the top keeps its tempo", 20, 2, 14, false, {20, 20, 20, 20, 20}},
      {"a loop steps as each pass begins", 0, 5, 45, true, {0, 5, 10, 15, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyFixture f = keyFixture(false, false);
    f.song.settings.tempoIndex = static_cast<int16_t>(c.row);
    f.song.settings.choruses = 5;
    WordsPort port;
    StoredTransportView view;
    Transport transport(f.song, f.bank, port, view);
    PerformanceOptions options{.tempoStepRows = c.step, .topTempoRow = c.top};
    if (c.loop) {
      options.loopFrom = 0;
      options.loopTo = 0;
      options.loopTimes = 5;
    }
    transport.setOptions(options);
    ASSERT_EQ(transport.clickStart(0), StartClick::kStarted);
    std::vector<int> rows;
    int chorus = 0;
    while (transport.running()) {
      transport.PlayTick();
      if (transport.running() && transport.chorus() != chorus) {
        chorus = transport.chorus();
        rows.push_back(transport.tempoRow());
      }
    }
    EXPECT_EQ(rows, c.rows);
  }
}

}  // namespace
}  // namespace kov::playback

namespace kov::playback {
namespace {

TEST(Transport, ComingChordsNameTheChordNowTheNextChangeTheBarAndTheChorus) {
  // Bars 1-2 twice with a count bar before each: C, then G7 on beat 3.
  KeyFixture f = keyFixture(false, false);
  f.song = test::songWithMarkers(4, 1, 2, 0, 0, 2);
  f.song.settings.pattern = 3;
  f.song.chart.cells[0] = test::chord(1);
  f.song.chart.cells[2] = test::chord(8, 0, 0, 1);
  struct Case {
    int ticks;  // played before the look
    ComingChords coming;
  };
  // A fourth up in the second chorus, from its count bar on.
  const Case cases[] = {
      {0, {"", "C", 4, 0, 0}},
      {48, {"C", "G7", 2, 1, 1}},
      {48 + 12, {"C", "G7", 1, 1, 1}},
      {48 + 24, {"G7", "", 0, 1, 1}},  // nothing more in this bar and the next
      {96 + 36, {"G7", "", 0, 2, 1}},  // the last chord carries on
      {144, {"", "F", 4, 0, 1}},       // the count bar of the next chorus
      {192, {"F", "C7", 2, 1, 2}},
      {240 + 36, {"C7", "", 0, 2, 2}},  // the end comes next
  };
  WordsPort port;
  StoredTransportView view;
  Transport transport(f.song, f.bank, port, view);
  transport.setOptions({.keyStepSemitones = 5});
  ASSERT_EQ(transport.clickStart(0), StartClick::kStarted);
  int played = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    for (; played < c.ticks; ++played) transport.PlayTick();
    const ComingChords got = transport.comingChords();
    EXPECT_EQ(got.now, c.coming.now);
    EXPECT_EQ(got.next, c.coming.next);
    EXPECT_EQ(got.beatsToNext, c.coming.beatsToNext);
    EXPECT_EQ(got.bar, c.coming.bar);
    EXPECT_EQ(got.chorus, c.coming.chorus);
  }
  while (transport.running()) transport.PlayTick();
  EXPECT_EQ(transport.comingChords(), (ComingChords{"", "", 0, 0, 2}));
}

}  // namespace
}  // namespace kov::playback
