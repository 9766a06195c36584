// The example songs in data/examples: song files exactly as the program
// writes them, and performances that sound with the factory bank.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli/offline_render.h"
#include "cli_fixtures.h"
#include "list_box_double.h"
#include "midi_file_reader.h"
#include "playback/play_order.h"
#include "song/markers.h"

namespace kov::cli {
namespace {

std::vector<std::string> exampleSongs() {
  std::vector<std::string> out;
  for (const auto& e :
       test::fs::directory_iterator(std::string(KOV_SOURCE_DIR) + "/data/examples")) {
    if (e.path().extension() == ".kov") out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ExampleSongs, AreProgramWrittenSongsThatStrikeInEveryBarTheyPlay) {
  patterns::PatternBank bank;
  test::ListBoxDouble list;
  ASSERT_TRUE(patterns::LoadPatternBank(bank, list, test::factoryBank()).ok());

  const std::vector<std::string> songs = exampleSongs();
  ASSERT_GE(songs.size(), 4u);
  ASSERT_LE(songs.size(), 6u);
  bool relative = false, countThree = false, onChord = false, tension = false,
       introAndEnding = false;
  for (const std::string& path : songs) {
    SCOPED_TRACE(path);
    const std::string bytes = test::readFile(path);
    song::SongFileContent content;
    ASSERT_EQ(song::parseSongFile(bytes, content), platform::kOk);
    EXPECT_FALSE(content.markersReplaced);
    EXPECT_TRUE(content.countModeDigit);

    song::Song s;
    const std::vector<int> listed = platform::rowDataOf(list);
    ASSERT_TRUE(song::LoadSong(s, path, &listed).ok());
    EXPECT_EQ(s.settings.pattern, content.patternSlot) << "a slot the factory bank lists";
    EXPECT_EQ(song::formatSongFile(s), bytes) << "byte for byte as the program saves it";

    const patterns::BackingPattern& pattern = bank.slots[static_cast<size_t>(s.settings.pattern)];
    EXPECT_FALSE(pattern.name.empty());
    EXPECT_FALSE(s.chart.cells[0].empty()) << "the first bar holds a chord";

    // Every bar after the count bar strikes a chord on channel 1.
    const auto midi = renderMidiFile(s, bank);
    ASSERT_TRUE(midi);
    const test::MidiFile f = test::readMidiFile(*midi);
    ASSERT_EQ(f.error, "");
    std::set<uint32_t> barsStruck;
    int noteOns = 0, noteOffs = 0;
    for (const test::Stamped& m : f.messages) {
      if ((m.word & 0xFF) == 0x90) barsStruck.insert(m.tick / 48);
      noteOns += (m.word & 0xFF) == 0x90;
      noteOffs += (m.word & 0xFF) == 0x80;
    }
    // The file releases each struck voice once, not all eight on every step.
    EXPECT_EQ(noteOffs, noteOns);
    playback::PlayOrder order;
    playback::BuildPlayOrder(s.settings, order);
    int bars = 0;
    while (order[bars] != playback::kEndMark) ++bars;
    for (int b = 1; b < bars; ++b) {
      if (order[b] != playback::kCountBar) {
        EXPECT_TRUE(barsStruck.count(static_cast<uint32_t>(b)))
            << "bar " << b << " of the performance";
      }
    }

    relative = relative || s.settings.relative;
    countThree = countThree || pattern.count == 3;
    introAndEnding = introAndEnding || (s.settings.introBars > 0 && s.settings.endingBars > 0);
    for (const harmony::ChordCell& c : s.chart.cells) {
      if (c.empty()) continue;
      onChord = onChord || (c.bass != 0 && c.bass != c.root);
      tension = tension || c.ninth != 0 || c.eleventh != 0 || c.thirteenth != 0;
    }
  }
  EXPECT_TRUE(relative) << "a song in relative notation";
  EXPECT_TRUE(countThree) << "a song on a count-3 pattern";
  EXPECT_TRUE(onChord) << "a song with on-chord basses";
  EXPECT_TRUE(tension) << "a song with tensions";
  EXPECT_TRUE(introAndEnding) << "a song with an intro and an ending";
}

}  // namespace
}  // namespace kov::cli
