// The MIDI file of a song against the live performance of the same song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/kov_render.h"
#include "cli/offline_render.h"
#include "cli_fixtures.h"
#include "midi_file_reader.h"
#include "playback/tick_loop.h"
#include "playback/transport.h"
#include "playback/transport_view.h"
#include "recording_port.h"
#include "song/tempo_table.h"
#include "tick_times.h"
#include "virtual_clock.h"

namespace kov::cli {
namespace {

using test::chord;
using test::MidiFile;
using test::readMidiFile;
using test::Stamped;
using test::TickTimes;

// Live play of the song through the real tick loop on a virtual clock, each
// word stamped with the number of the tick it was sent in; the start click's
// words come before the first tick and count as tick 0.
struct Live {
  std::vector<Stamped> stream;
  std::vector<uint32_t> tickTimes;  // clock reading of every tick
};
Live playLive(const song::Song& song, const patterns::PatternBank& bank,
              const playback::PerformanceOptions& options = {}) {
  test::VirtualClock clock(5000);
  test::RecordingPort port(clock);
  playback::StoredTransportView view;
  playback::Transport transport(song, bank, port, view);
  transport.setOptions(options);
  TickTimes loop(transport);
  EXPECT_EQ(transport.clickStart(clock.nowMs()), playback::StartClick::kStarted);
  playback::runTickLoop(loop, clock);

  Live live;
  for (size_t i = 0; i < port.words.size(); ++i) {
    const auto after = std::upper_bound(loop.times.begin(), loop.times.end(), port.times[i]);
    const auto tick = after == loop.times.begin() ? 0 : after - loop.times.begin() - 1;
    live.stream.push_back({static_cast<uint32_t>(tick), port.words[i]});
  }
  live.tickTimes = loop.times;
  return live;
}

// The live stream as a file keeps it: without the Note Offs of keys that do
// not sound on their channel, nor the Program Changes that repeat the one in
// force (the click's, sent before every click).
std::vector<Stamped> asTheFileKeepsIt(const std::vector<Stamped>& stream) {
  std::map<uint32_t, int> sounding;  // status low nibble and key
  std::map<uint32_t, uint32_t> program;
  std::vector<Stamped> out;
  for (const Stamped& m : stream) {
    const uint32_t kind = m.word & 0xF0, key = (m.word & 0x0F) << 8 | ((m.word >> 8) & 0x7F);
    if (kind == 0x80) {
      if (sounding[key] == 0) continue;
      --sounding[key];
    } else if (kind == 0x90) {
      ++sounding[key];
    } else if (kind == 0xC0) {
      const auto it = program.find(m.word & 0x0F);
      if (it != program.end() && it->second == m.word) continue;
      program[m.word & 0x0F] = m.word;
    }
    out.push_back(m);
  }
  return out;
}

// The file holds the live stream as a file keeps it, and releases each
// count click a sixteenth (a quarter of the division) after it sounds,
// which live play never does.
void expectTheLiveStream(const MidiFile& f, const std::vector<Stamped>& live) {
  std::vector<Stamped> sent, clicks, releases;
  for (const Stamped& m : f.messages) {
    if ((m.word & 0xFF) == 0x89) {
      releases.push_back(m);
      continue;
    }
    sent.push_back(m);
    if ((m.word & 0xFF) == 0x99) clicks.push_back(m);
  }
  EXPECT_EQ(sent, asTheFileKeepsIt(live));
  ASSERT_EQ(releases.size(), clicks.size());
  ASSERT_FALSE(clicks.empty());
  for (size_t i = 0; i < clicks.size(); ++i) {
    EXPECT_EQ(releases[i].tick, clicks[i].tick + static_cast<uint32_t>(f.division / 4)) << i;
    EXPECT_EQ(releases[i].word, 0x89u | (clicks[i].word & 0xFF00)) << i;
  }
}

struct Case {
  const char* what;
  int tempoRow, count;
  bool halfBeatAhead;
  int countMode;
  int endBar, playFrom, playTo, intro, ending, choruses;
  int division;
  const char* signature;  // the four data bytes
  uint32_t tempo;         // 1000 division K / T
  int bars;               // entries of the play order before its end mark
};

// A small song on a pattern of `count` clicks: strikes, holds and rests in
// both halves, chords that change within a bar, an empty first beat.
struct Fixture {
  patterns::PatternBank bank;
  song::Song song;
};
Fixture fixture(int count, bool halfBeatAhead) {
  Fixture f;
  patterns::BackingPattern& p = f.bank.slots[2];
  p.name = "test";
  p.count = static_cast<uint8_t>(count);
  p.halfBeatAhead = halfBeatAhead;
  p.steps[0] = 100;  // strike, hold, rest, strike softer
  p.steps[20] = 128;
  p.steps[30] = 64;
  p.steps[48] = 110;  // odd bars: strike on beat 1 and on the last eighth
  p.steps[90] = 40;

  auto& st = f.song.settings;
  st.instrument = 26;
  st.pattern = 2;
  auto& cells = f.song.chart.cells;
  cells[1] = chord(1, 0, 1);     // C7 from beat 2 of bar 1
  cells[6] = chord(10, 1, 1);    // Am7
  cells[8] = chord(3, 1, 0, 8);  // Dm/G
  cells[19] = chord(8, 0, 1);    // G7 on the last beat of bar 5
  cells[44] = chord(6, 0, 2);    // FM7 in bar 12
  return f;
}

TEST(MidiExport, FileHoldsTheLiveStreamTickForTickInTheMeterOfThePattern) {
  const Case cases[] = {
      {"whole song, count 4, clicks before the song", 14, 4, false, 0, 8, 1, 8, 0, 0, 2, 12,
       "\x04\x02\x18\x08", 500000, 17},
      {"count 3 is 3/4, half beat ahead, clicks all through", 14, 3, true, 1, 8, 1, 8, 0, 0, 1, 16,
       "\x03\x02\x18\x08", 488800, 9},
      {"count 6 is 6/8, part of the song", 22, 6, false, 0, 12, 5, 8, 0, 0, 2, 16,
       "\x06\x03\x0C\x08", 366600, 10},
      {"count 2 stays 4/4, slowest tempo", 0, 2, false, 1, 12, 5, 8, 0, 0, 2, 12,
       "\x04\x02\x18\x08", 1200000, 10},
      {"count 12 is 12/8, intro and ending, fastest tempo", 45, 12, true, 1, 16, 1, 16, 4, 4, 2, 8,
       "\x0C\x03\x0C\x08", 97760, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx = fixture(c.count, c.halfBeatAhead);
    auto& st = fx.song.settings;
    st.tempoIndex = static_cast<int16_t>(c.tempoRow);
    st.countMode = static_cast<int16_t>(c.countMode);
    st.endBar = static_cast<int16_t>(c.endBar);
    st.playFrom = static_cast<int16_t>(c.playFrom);
    st.playTo = static_cast<int16_t>(c.playTo);
    st.introBars = static_cast<int16_t>(c.intro);
    st.endingBars = static_cast<int16_t>(c.ending);
    st.choruses = static_cast<int16_t>(c.choruses);

    const auto bytes = renderMidiFile(fx.song, fx.bank);
    ASSERT_TRUE(bytes);
    const MidiFile f = readMidiFile(*bytes);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.format, 0);
    EXPECT_EQ(f.tracks, 1);
    EXPECT_EQ(f.division, c.division);
    EXPECT_EQ(f.timeSignature, std::string(c.signature, 4));
    EXPECT_EQ(f.tempos, (std::vector<Stamped>{{0, c.tempo}}));
    EXPECT_EQ(f.trackName, "");  // an untitled song has no name
    EXPECT_FALSE(f.metaAfterMessages);

    const std::vector<Stamped> live = playLive(fx.song, fx.bank).stream;
    expectTheLiveStream(f, live);
    // One Program Change on each channel: the instrument's and the click's.
    const auto programs = std::count_if(f.messages.begin(), f.messages.end(),
                                        [](const Stamped& m) { return (m.word & 0xF0) == 0xC0; });
    EXPECT_EQ(programs, 2);
    // Every voice struck is released once; the live stream releases far more.
    const auto count = [](const std::vector<Stamped>& m, uint32_t status) {
      return std::count_if(m.begin(), m.end(),
                           [&](const Stamped& s) { return (s.word & 0xFF) == status; });
    };
    EXPECT_EQ(count(f.messages, 0x80), count(f.messages, 0x90));
    EXPECT_GT(count(live, 0x80), count(f.messages, 0x80));

    // The Program Change opens the performance at tick 0; the release at the
    // end mark comes in the last tick of the last bar.
    ASSERT_FALSE(f.messages.empty());
    EXPECT_EQ(f.messages.front(), (Stamped{0, 0xC0 | (26u << 8)}));
    const uint32_t lastTick = static_cast<uint32_t>(48 * c.bars - 1);
    EXPECT_EQ(live.back().tick, lastTick);
    EXPECT_LE(f.messages.back().tick, lastTick);

    // By the file's own tempo the ticks last K / T ms, as in the audio: the
    // tempo drops less than a microsecond a quarter. The track ends the
    // release tail after the last tick, to within one tick.
    const double tickUs = 1000.0 * (c.count == 3 || c.count == 6 || c.count == 12 ? 3666 : 5000) /
                          song::tempoOfRow(c.tempoRow);
    const double quarters = static_cast<double>(lastTick) / c.division;
    EXPECT_NEAR(f.microsecondsAt(lastTick), lastTick * tickUs, quarters);
    ASSERT_GT(f.endOfTrack, lastTick);
    const double tail =
        f.microsecondsAt(static_cast<uint32_t>(f.endOfTrack)) - f.microsecondsAt(lastTick);
    EXPECT_GE(tail, kReleaseTailSeconds * 1e6);
    EXPECT_LT(tail, kReleaseTailSeconds * 1e6 + tickUs);
  }
}

TEST(MidiExport, TheTitleNamesTheTrackInUtf8) {
  Fixture fx = fixture(4, false);
  fx.song.settings.title = "練習 (Bb) ♪";
  const auto bytes = renderMidiFile(fx.song, fx.bank);
  ASSERT_TRUE(bytes);
  const MidiFile f = readMidiFile(*bytes);
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.trackName, "練習 (Bb) ♪");
}

// Practice tracks ------------------------------------------------------------

// kov-render with practice options against the live performance of the same
// song with its markers and tempo set the same way and the same count-in and
// tempo step: the same stream tick for tick, and the file's tempo map
// keeping time with the live ticks.
TEST(MidiExport, PracticeTrackHoldsTheLiveStreamOfASongSetUpTheSameWay) {
  struct Case {
    const char* what;
    int count;
    std::vector<std::string> options;
    int playFrom, playTo, choruses, tempoRow;  // the song set up the same way
    playback::PerformanceOptions performance;
    std::vector<Stamped> tempos;  // tick, microseconds a quarter
    int bars;                     // before the end mark
  };
  // The song: 24 bars, a 4-bar intro and a 4-bar ending, bars 1-24 twice at 120.
  const Case cases[] = {
      {"the bridge eight times",
       4,
       {"--from", "9", "--to", "16", "--choruses", "8"},
       9,
       16,
       8,
       14,
       {},
       {{0, 500000}},
       8 * 9},
      // Bars 1-8, then 5-8 three times: the repeats skip the intro.
      {"a speed trainer: 100, 110, 120 and 130 after two bars of clicks",
       4,
       {"--tempo", "100", "--tempo-step", "2", "--choruses", "4", "--count-in", "2", "--to", "8"},
       1,
       8,
       4,
       10,
       {.countInBars = 2, .tempoStepRows = 2},
       {{0, 600000}, {10 * 48, 545454}, {15 * 48, 500000}, {20 * 48, 461538}},
       2 + 8 + 3 * 5},
      // 1-20, 5-20, 5-16 and the ending, at 120, 140 and 160 (16 ticks a quarter).
      {"joined choruses speed up on the jump back, in 3/4",
       3,
       {"--tempo-step", "4", "--choruses", "3"},
       1,
       24,
       3,
       14,
       {.tempoStepRows = 4},
       {{0, 488800}, {21 * 48, 418971}, {37 * 48, 366600}},
       1 + 20 + 16 + 12 + 4},
      // Bars 1-8, then 5-8 twice, a fourth up each time.
      {"a key step of a fourth",
       4,
       {"--key-step", "5", "--choruses", "3", "--to", "8"},
       1,
       8,
       3,
       14,
       {.keyStepSemitones = 5},
       {{0, 500000}},
       1 + 8 + 2 * 5},
      {"random keys drawn from a seed, joined choruses",
       4,
       {"--key-step", "random", "--key-seed", "42", "--choruses", "3"},
       1,
       24,
       3,
       14,
       {.randomKeys = true, .keySeed = 42},
       {{0, 500000}},
       1 + 20 + 16 + 12 + 4},
      // 120, 130, 140 and 140 again: the top stops the steps.
      {"a loop of four bars, faster each pass up to a top",
       4,
       {"--loop", "9-12", "--choruses", "4", "--tempo-step", "2", "--tempo-top", "140"},
       1,
       24,
       4,
       14,
       {.tempoStepRows = 2, .topTempoRow = 18, .loopFrom = 8, .loopTo = 11, .loopTimes = 4},
       {{0, 500000}, {5 * 48, 461538}, {9 * 48, 428571}},
       1 + 4 * 4},
      {"no count-in: the first bar at once",
       4,
       {"--count-in", "0", "--from", "5", "--to", "8"},
       5,
       8,
       2,
       14,
       {.countInBars = 0},
       {{0, 500000}},
       4 + 1 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder dir;
    Fixture fx = fixture(c.count, false);
    fx.bank.slots[0].name = patterns::kNoBackingName;
    auto& st = fx.song.settings;
    st.title = "練習";
    st.tempoIndex = 14;
    st.endBar = 24;
    st.introBars = 4;
    st.endingBars = 4;
    st.playTo = 24;
    st.choruses = 2;
    for (int bar = 12; bar < 24; ++bar)
      fx.song.chart.cells[static_cast<size_t>(4 * bar)] = chord(5);
    const std::string songPath = test::writeSong(dir, "song.kov", fx.song);
    const std::string bankPath = test::writeBank(dir, "bank", fx.bank);
    const std::string out = dir / "practice.mid";
    std::vector<std::string> args = {songPath, "--patterns", bankPath, "-o", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::ostringstream outText, errText;
    ASSERT_EQ(kovRenderMain(args, outText, errText), kExitOk) << errText.str();
    const MidiFile f = readMidiFile(test::readFile(out));
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.tempos, c.tempos);
    EXPECT_EQ(f.trackName, "練習");

    song::Song same = fx.song;
    same.settings.playFrom = static_cast<int16_t>(c.playFrom);
    same.settings.playTo = static_cast<int16_t>(c.playTo);
    same.settings.choruses = static_cast<int16_t>(c.choruses);
    same.settings.tempoIndex = static_cast<int16_t>(c.tempoRow);
    const Live live = playLive(same, fx.bank, c.performance);
    expectTheLiveStream(f, live.stream);
    const size_t ticks = static_cast<size_t>(48 * c.bars);
    ASSERT_EQ(live.tickTimes.size(), ticks);
    for (size_t i = 0; i < ticks; i += 4) {
      const double liveMs = live.tickTimes[i] - live.tickTimes[0];
      ASSERT_NEAR(f.microsecondsAt(static_cast<uint32_t>(i)) / 1000, liveMs, 1.5) << "tick " << i;
    }
    const double tail = f.microsecondsAt(static_cast<uint32_t>(f.endOfTrack)) -
                        f.microsecondsAt(static_cast<uint32_t>(ticks - 1));
    EXPECT_GE(tail, kReleaseTailSeconds * 1e6);
  }
}

TEST(MidiExport, NothingWhenThePlayRangeHoldsNoChord) {
  patterns::PatternBank bank;
  song::Song s;
  s.settings.playFrom = 5;
  s.settings.playTo = 8;
  s.chart.cells[0] = chord(1);  // bar 1, outside bars 5..8
  EXPECT_FALSE(playRangeHoldsChord(s));
  EXPECT_FALSE(renderMidiFile(s, bank));
  s.chart.cells[31] = chord(1);  // the last beat of bar 8
  EXPECT_TRUE(playRangeHoldsChord(s));
  EXPECT_TRUE(renderMidiFile(s, bank));
}

}  // namespace
}  // namespace kov::cli
