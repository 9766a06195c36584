// The MIDI file of a song against the live performance of the same song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/offline_render.h"
#include "cli_fixtures.h"
#include "midi_file_reader.h"
#include "playback/tick_loop.h"
#include "playback/transport.h"
#include "playback/transport_view.h"
#include "recording_port.h"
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
std::vector<Stamped> liveStream(const song::Song& song, const patterns::PatternBank& bank) {
  test::VirtualClock clock(5000);
  test::RecordingPort port(clock);
  playback::StoredTransportView view;
  playback::Transport transport(song, bank, port, view);
  TickTimes loop(transport);
  EXPECT_EQ(transport.clickStart(clock.nowMs()), playback::StartClick::kStarted);
  playback::runTickLoop(loop, clock);

  std::vector<Stamped> out;
  for (size_t i = 0; i < port.words.size(); ++i) {
    const auto after = std::upper_bound(loop.times.begin(), loop.times.end(), port.times[i]);
    const auto tick = after == loop.times.begin() ? 0 : after - loop.times.begin() - 1;
    out.push_back({static_cast<uint32_t>(tick), port.words[i]});
  }
  return out;
}

struct Case {
  const char* what;
  int tempoRow, count;
  bool halfBeatAhead;
  int countMode;
  int endBar, playFrom, playTo, intro, ending, choruses;
  uint32_t tempo;  // 12000 K / T
  int bars;        // entries of the play order before its end mark
};

TEST(MidiExport, FileHoldsTheLiveStreamTickForTick) {
  const Case cases[] = {
      {"whole song, count 4, clicks before the song", 14, 4, false, 0, 8, 1, 8, 0, 0, 2, 500000,
       17},
      {"count 3, half beat ahead, clicks all through", 14, 3, true, 1, 8, 1, 8, 0, 0, 1, 366600, 9},
      {"part of the song: count bars between choruses", 1, 4, false, 0, 12, 5, 8, 0, 0, 2, 1090909,
       10},
      {"intro and ending, fastest tempo, count 12", 45, 12, true, 1, 16, 1, 16, 4, 4, 2, 146640,
       21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    patterns::PatternBank bank;
    patterns::BackingPattern& p = bank.slots[2];
    p.name = "test";
    p.count = static_cast<uint8_t>(c.count);
    p.halfBeatAhead = c.halfBeatAhead;
    p.steps[0] = 100;  // strike, hold, rest, strike softer
    p.steps[20] = 128;
    p.steps[30] = 64;
    p.steps[48] = 110;  // odd bars: strike on beat 1 and on the last eighth
    p.steps[90] = 40;

    song::Song s;
    auto& st = s.settings;
    st.instrument = 26;
    st.pattern = 2;
    st.tempoIndex = static_cast<int16_t>(c.tempoRow);
    st.countMode = static_cast<int16_t>(c.countMode);
    st.endBar = static_cast<int16_t>(c.endBar);
    st.playFrom = static_cast<int16_t>(c.playFrom);
    st.playTo = static_cast<int16_t>(c.playTo);
    st.introBars = static_cast<int16_t>(c.intro);
    st.endingBars = static_cast<int16_t>(c.ending);
    st.choruses = static_cast<int16_t>(c.choruses);
    auto& cells = s.chart.cells;
    cells[1] = chord(1, 0, 1);     // C7 from beat 2 of bar 1
    cells[6] = chord(10, 1, 1);    // Am7
    cells[8] = chord(3, 1, 0, 8);  // Dm/G
    cells[19] = chord(8, 0, 1);    // G7 on the last beat of bar 5
    cells[44] = chord(6, 0, 2);    // FM7 in bar 12

    const auto bytes = renderMidiFile(s, bank);
    ASSERT_TRUE(bytes);
    const MidiFile f = readMidiFile(*bytes);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.format, 0);
    EXPECT_EQ(f.tracks, 1);
    EXPECT_EQ(f.division, 12);
    EXPECT_EQ(f.tempo, c.tempo);
    EXPECT_EQ(f.timeSignature, std::string("\x04\x02\x18\x08", 4));  // 4/4
    EXPECT_FALSE(f.metaAfterMessages);

    const std::vector<Stamped> live = liveStream(s, bank);
    EXPECT_EQ(f.messages, live);

    // The Program Change opens the performance at tick 0; the release at the
    // end mark comes in the last tick of the last bar, and the track ends there.
    ASSERT_FALSE(f.messages.empty());
    EXPECT_EQ(f.messages.front(), (Stamped{0, 0xC0 | (26u << 8)}));
    const uint32_t lastTick = static_cast<uint32_t>(48 * c.bars - 1);
    EXPECT_EQ(f.messages.back().tick, lastTick);
    EXPECT_EQ(f.messages.back().word & 0xF0, 0x80u);
    EXPECT_EQ(f.endOfTrack, lastTick);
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
