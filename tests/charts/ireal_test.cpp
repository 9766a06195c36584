#include "charts/ireal.h"

#include <gtest/gtest.h>

#include "chart_test_support.h"
#include "charts/fitter.h"
#include "charts/song_style.h"
#include "song/tempo_table.h"

namespace kov::charts {
namespace {

using test::allWarnings;
using test::chartText;
using test::hasWarning;

// The fixture is an HTML page as the app exports it: one irealb:// link with
// two songs of our own and the playlist's name. The first is a twelve-bar
// blues between repeat signs; the second, in 3/4, has an intro, a segno, a
// repeat with two endings, "x" (the bar again), a "To Coda" mark, D.S. al
// Coda, the coda and a bar of N.C.
TEST(IRealTest, ReadsThePlaylistOfAnExportedPage) {
  const auto read = readIReal(test::readFixture("ireal_playlist.html"));
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.playlistName, "Test Set");
  ASSERT_EQ(read.songs.size(), 2u);

  const LeadSheet& blues = read.songs[0];
  EXPECT_EQ(blues.title, "Blues for Tests");
  EXPECT_EQ(blues.composer, "Kov Tester");
  EXPECT_EQ(blues.style, "Medium Swing");
  EXPECT_EQ(blues.key, 5);
  EXPECT_EQ(blues.tempo, 140);
  ASSERT_EQ(blues.bars.size(), 12u);
  EXPECT_TRUE(blues.bars[0].repeatStart);
  EXPECT_EQ(blues.bars[11].repeatEnd, 2);
  EXPECT_EQ(blues.bars[8].section, "B");

  auto fit = fitLeadSheet(blues);
  ASSERT_TRUE(fit.ok());
  EXPECT_TRUE(fit.warnings.empty()) << allWarnings(fit.warnings);
  const std::string chorus =
      "F7 . . . | Bb7 . . . | F7 . . . | Cm7 . F7 . | Bb7 . . . | Bdim . . . | F7 . D7 . | "
      "Gm7 . C7 . | Am7 . D7 . | Gm7 . C7 . | F7 Dm7 Gm7 C7 | F7 . . .";
  EXPECT_EQ(chartText(fit.song, 24), chorus + " | " + chorus);
  EXPECT_EQ(fit.song.settings.endBar, 24);
  EXPECT_EQ(fit.song.settings.pattern, factory::kSwing);
  EXPECT_EQ(song::tempoOfRow(fit.song.settings.tempoIndex), 140);
  EXPECT_EQ(fit.song.settings.key, 5);

  const LeadSheet& form = read.songs[1];
  EXPECT_EQ(form.time, (TimeSignature{3, 4}));
  fit = fitLeadSheet(form);
  ASSERT_TRUE(fit.ok());
  EXPECT_EQ(chartText(fit.song, 20),
            "C . . . | G7 . . . | C . . . | Am7 D7 G7 . | Em7 . . . | A7 . . . | Em7 . . . | "
            "A7 . . . | A7 . . . | Dm7 . G7 . | C . . . | C . . . | Am7 D7 G7 . | Em7 . . . | "
            "A7 . . . | A7 . . . | CM7 . . . | . . . . | . . . . | . . . .");
  const auto& s = fit.song.settings;
  EXPECT_EQ(s.pattern, factory::kWaltz);
  EXPECT_EQ(s.endBar, 20);
  EXPECT_EQ(s.introBars, 0);
  EXPECT_EQ(s.endingBars, 4);
  EXPECT_EQ(song::tempoOfRow(s.tempoIndex), 155);
  Warnings all = read.warnings;
  all.insert(all.end(), fit.warnings.begin(), fit.warnings.end());
  EXPECT_TRUE(hasWarning(all, "N.C.")) << allWarnings(all);
  EXPECT_TRUE(hasWarning(all, "intro of 2 bars"));
  EXPECT_TRUE(hasWarning(all, "tempo 160 plays as tempo 155"));
}

TEST(IRealTest, UnscramblesOnlyWholeBlocksWithARemainder) {
  const std::string fifty(50, 'a');
  EXPECT_EQ(unscrambleIRealMusic(fifty), fifty);  // a single block stays
  std::string block;
  for (int i = 0; i < 50; ++i) block += static_cast<char>('0' + i);
  const std::string scrambled = unscrambleIRealMusic(block + "xyz");
  // The first five and the characters 10..23 trade places with their mirror
  // images in the block; the rest stay.
  for (size_t i = 0; i < 50; ++i) {
    const bool swapped = i < 5 || i >= 45 || (i >= 10 && i < 24) || (i >= 26 && i < 40);
    EXPECT_EQ(scrambled[i], swapped ? block[49 - i] : block[i]) << i;
  }
  EXPECT_EQ(scrambled.substr(50), "xyz");
  EXPECT_EQ(unscrambleIRealMusic(scrambled), block + "xyz");
}

TEST(IRealTest, ReadsTheOlderLinksAndCellRules) {
  // Six fields a song, then the playlist's name; cells share the bar's beats.
  const std::string link =
      "irealbook://One=Me=Ballad=Eb=n=[T44Eb^7,C-7,F-7,Bb7|G-7 C7|F-7  Bb7|Eb6, ,Z"
      "=Two=Me=Bossa Nova=D-=n=[T44D-7XyQ|x|r| |E-7b5 A7b9Z=Pair";
  const auto read = readIReal(link);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.playlistName, "Pair");
  ASSERT_EQ(read.songs.size(), 2u);
  auto fit = fitLeadSheet(read.songs[0]);
  EXPECT_EQ(chartText(fit.song, 4), "EbM7 Cm7 Fm7 Bb7 | Gm7 . C7 . | Fm7 . . Bb7 | Eb6 . . .");
  EXPECT_EQ(read.songs[1].key, 2);
  EXPECT_TRUE(read.songs[1].minorKey);
  fit = fitLeadSheet(read.songs[1]);
  EXPECT_EQ(chartText(fit.song, 5),
            "Dm7 . . . | Dm7 . . . | Dm7 . . . | Dm7 . . . | "
            "Em7(-5) . A7(-9) .");
}

TEST(IRealTest, HostileInputEndsInAnErrorOrAWarning) {
  struct Case {
    std::string bytes;
    const char* error;
  };
  const Case refused[] = {
      {"no link here", "no irealb:// or irealbook:// link"},
      {"irealb://Song%3DMe%3D%3DStyle%3DC%3D%3D1r34LbKcu7%zz", "broken percent escape"},
      {"irealb://Song%3DMe%3D%3DStyle%3DC%3D%3D1r34LbKcu7%4", "broken percent escape"},
      {"irealb://Song=Me==Style=C==nothing", "no song"},
      {"irealbook://Song=Me=Style", "no song"},
  };
  for (const auto& c : refused) {
    const auto read = readIReal(c.bytes);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.songs.empty());
    EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
  }

  // A playlist of 10,000 songs keeps the first ones and says so.
  std::string many = "irealbook://";
  for (int i = 0; i < 10000; ++i) many += "S" + std::to_string(i) + "=C=Rock=C=n=[C   Z=";
  many += "Big";
  const auto read = readIReal(many);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.songs.size(), kMaxPlaylistSongs);
  EXPECT_TRUE(hasWarning(read.warnings, "10000 songs"));

  // A bar of 64 chords keeps as many as it has beats.
  std::string crowded = "irealbook://Crowd=Me=Rock=C=n=[";
  for (int i = 0; i < 64; ++i) crowded += "C,";
  crowded += "Z";
  const auto crowd = readIReal(crowded);
  ASSERT_TRUE(crowd.ok());
  ASSERT_EQ(crowd.songs.at(0).bars.size(), 1u);
  EXPECT_EQ(crowd.songs[0].bars[0].chords.size(), 4u);
  EXPECT_TRUE(hasWarning(crowd.warnings, "64 chords in a bar of 4 beats"));
}

}  // namespace
}  // namespace kov::charts
