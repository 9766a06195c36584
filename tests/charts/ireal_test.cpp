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
// Coda, the coda and a bar of N.C. The "To Coda" sign stands at the start of
// the bar of Dm7 G7, which the D.S. pass plays before it takes the coda.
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
            "A7 . . . | A7 . . . | Dm7 . G7 . | CM7 . . . | . . . . | . . . .");
  const auto& s = fit.song.settings;
  EXPECT_EQ(s.pattern, factory::kWaltz);
  EXPECT_EQ(s.endBar, 20);
  EXPECT_EQ(s.introBars, 0);
  // The bar that holds the coda sign is played before the jump: the coda
  // and its held bars are three, no whole row.
  EXPECT_EQ(s.endingBars, 0);
  EXPECT_TRUE(hasWarning(fit.warnings, "ending of 3 bars")) << allWarnings(fit.warnings);
  EXPECT_EQ(song::tempoOfRow(s.tempoIndex), 155);
  Warnings all = read.warnings;
  all.append(fit.warnings);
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

// The spellings of the charts' music, each in the smallest chart that shows
// it, with the bars a performance plays and what the import says it left out.
TEST(IRealTest, ReadsEachSpellingAsItIsPlayed) {
  struct Case {
    const char* what;
    const char* music;
    int bars;
    const char* played;
    const char* warning;  // part of a warning the reading must give, or nullptr
  };
  const Case cases[] = {
      {"W/ is the chord before over another bass", "[T44E/G# W/G |D- W/C Z", 2,
       "E/Ab . E/G . | Dm . Dm/C .", nullptr},
      {"W/ reaches back into the bar before", "[T44G7 |W/F A- Z", 2, "G7 . . . | G7/F . Am .",
       nullptr},
      {"the bar holding Q is played before the jump to the coda",
       "[T44C |D- |E- |F Q |G <D.C. al Coda>][QA- |B- Z", 11,
       "C . . . | Dm . . . | Em . . . | F . . . | G . . . | C . . . | Dm . . . | Em . . . | "
       "F . . . | Am . . . | Bm . . .",
       nullptr},
      {"D.S. al Coda goes back to the segno", "[T44C |SD |E Q |F <D.S. al Coda>][QG Z", 7,
       "C . . . | D . . . | E . . . | F . . . | D . . . | E . . . | G . . .", nullptr},
      {"D.C. al 3rd Ending takes that ending and ends there",
       "[*A{C |N1D }|N2E ][*BG |A <D.C. al 3rd Ending>][N3F Z", 8,
       "C . . . | D . . . | C . . . | E . . . | G . . . | A . . . | C . . . | F . . .", nullptr},
      {"D.S. al 2nd Ending", "[T44C |S{D |N1E }|N2F ][G <D.S. al 2nd ending>Z", 8,
       "C . . . | D . . . | E . . . | D . . . | F . . . | G . . . | D . . . | F . . .", nullptr},
      {"D.S. al 2nd End., shortened", "[T44C |S{D |N1E }|N2F ][G <D.S. al 2nd End.>Z", 8,
       "C . . . | D . . . | E . . . | D . . . | F . . . | G . . . | D . . . | F . . .", nullptr},
      {"D.C. al End plays to the end", "[T44{C |N1D }|N2E <D.C. al End>|G Z", 7,
       "C . . . | D . . . | C . . . | E . . . | C . . . | E . . . | G . . .", nullptr},
      {"a quality written between asterisks keeps its bar whole", "[*iT44C*-^* G7 |F ][*AC Z", 3,
       "CmM7 . G7 . | F . . . | C . . .", nullptr},
      {"text between asterisks that is no quality plays the root", "[T44C*Whatever* |F Z", 2,
       "C . . . | F . . .", "\"Whatever\""},
      {"alternate chords are not played, and said", "[T44C(A-7) D- |G7(Db7) C Z", 2,
       "C . Dm . | G7 . C .", "alternate chords are not played: bar 1, 2"},
      {"a fermata is said", "[T44C |fG7 |C Z", 3, "C . . . | G7 . . . | C . . .",
       "fermatas are not played: bar 2"},
      {"text comments are said with their bars", "[T44<Solos>C |D-<*74rit.> Z", 2,
       "C . . . | Dm . . .", "\"Solos\" (bar 1), \"rit.\" (bar 2)"},
      {"U ends the performance", "[T44C |D |UE |F Z", 3, "C . . . | D . . . | E . . .", nullptr},
      {"s and l only size the chords", "[T44sC,D,lE,F |G Z", 2, "C D E F | G . . .", nullptr},
      {"p and Y: a slash cell and a spacer", "[T44C p D p |YG Z", 2, "C . D . | G . . .", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = readIReal(std::string("irealbook://Case=Me=Rock=C=n=") + c.music);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.songs.size(), 1u);
    const auto fit = fitLeadSheet(read.songs[0]);
    ASSERT_TRUE(fit.ok()) << fit.error;
    EXPECT_EQ(chartText(fit.song, c.bars), c.played);
    // Nothing is played beyond the bars expected.
    const int end = fit.song.settings.endBar;
    EXPECT_EQ(end, (c.bars + 3) / 4 * 4);
    if (c.warning != nullptr) {
      EXPECT_TRUE(hasWarning(read.warnings, c.warning)) << allWarnings(read.warnings);
    } else {
      EXPECT_TRUE(read.warnings.empty()) << allWarnings(read.warnings);
    }
  }
}

// A comment is quoted as any piece of input is: no control character reaches
// the message, and a long one is cut on a character boundary.
TEST(IRealTest, ACommentIsQuotedCleanedAndCut) {
  std::string comment = "\x1b[31m";
  for (int i = 0; i < 100; ++i) comment += "é";
  const auto read = readIReal("irealbook://Case=Me=Rock=C=n=[T44<" + comment + ">C |D Z");
  ASSERT_TRUE(read.ok()) << read.error;
  const std::string all = allWarnings(read.warnings);
  EXPECT_EQ(all.find('\x1b'), std::string::npos) << all;
  EXPECT_NE(all.find("é…"), std::string::npos) << all;
  size_t accents = 0;
  for (size_t at = all.find("é"); at != std::string::npos; at = all.find("é", at + 1)) ++accents;
  EXPECT_LT(accents, 60u) << all;
  EXPECT_GT(accents, 30u) << all;
}

TEST(IRealTest, TheIntroMarkSurvivesAQualityBetweenAsterisks) {
  const auto read = readIReal("irealbook://Case=Me=Rock=C=n=[*iT44C*-^* |G7 ][*AC |D Z");
  ASSERT_TRUE(read.ok()) << read.error;
  const auto& bars = read.songs.at(0).bars;
  ASSERT_EQ(bars.size(), 4u);
  EXPECT_EQ(bars[0].sectionKind, SectionKind::Intro);
  EXPECT_EQ(bars[2].section, "A");
  EXPECT_EQ(bars[1].section, "");
}

// A link ends where its attribute value or its line ends: an apostrophe or
// an angle bracket of the music is part of it, in a page as in a text.
TEST(IRealTest, ReadsEverySongWhateverCharactersItsLinkHolds) {
  const std::string songs[] = {
      "irealbook://Moanin'=Timmons Bobby=Hard Bop=F-=n=[T44F-7 |F-7 Z",
      "irealbook://Second=Me=Rock=C=n=[T44C |G <D.C. al Fine>Z",
      "irealbook://Third's=Me=Rock=C=n=[T44D |A Z",
  };
  std::string text, page = "<html><body>\n";
  for (const std::string& link : songs) {
    text += link + "\n";
    std::string escaped;
    for (char ch : link) escaped += ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : std::string(1, ch);
    page += "<p><a href=\"" + escaped + "\">x</a></p>\n";
  }
  page += "</body></html>\n";
  // On one line, links follow one another.
  const std::string oneLine = songs[0] + " " + songs[1] + " " + songs[2];
  for (const std::string& bytes : {text, page, oneLine}) {
    const auto read = readIReal(bytes);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.songs.size(), 3u) << bytes;
    EXPECT_EQ(read.songs[0].title, "Moanin'");
    EXPECT_EQ(read.songs[2].title, "Third's");
    EXPECT_EQ(read.songs[1].bars.at(1).jumpTarget, JumpTarget::Fine);
    EXPECT_EQ(read.songs[2].bars.size(), 2u);
  }
}

TEST(IRealTest, ALinkThatCannotBeReadIsNamedAndTheOthersAreRead) {
  const std::string text =
      "irealb://Broken%3DMe%3D%3DRock%3DC%3D%3D1r34LbKcu7%zz\n"
      "irealbook://Good=Me=Rock=C=n=[T44C |G Z\n";
  const auto read = readIReal(text);
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.songs.size(), 1u);
  EXPECT_EQ(read.songs[0].title, "Good");
  EXPECT_TRUE(
      hasWarning(read.warnings, "link 1 (\"Broken\") cannot be read: broken percent escape"))
      << allWarnings(read.warnings);

  const auto none =
      readIReal("irealbook://Short=Me\nirealb://Song%3DMe%3D%3DStyle%3DC%3D%3D1r34LbKcu7%4\n");
  EXPECT_FALSE(none.ok());
  EXPECT_NE(none.error.find("none of the 2 links"), std::string::npos) << none.error;
}

// Each link is looked for once: a text of many links reads every one of
// them, the last as well as the first, with the other scheme among them.
TEST(IRealTest, ATextOfManyLinksReadsEveryLinkOnce) {
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += i % 100 == 99 ? "irealb://" : "irealbook://";
    text += "S" + std::to_string(i) +
            (i % 100 == 99 ? "%3DMe%3D%3DRock%3DC%3D%3D1r34LbKcu7[C Z\n" : "=Me=Rock=C=n=[C Z\n");
  }
  const auto read = readIReal(text);
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.songs.size(), 3000u);
  EXPECT_EQ(read.songs[99].title, "S99");
  EXPECT_EQ(read.songs[2999].title, "S2999");
  EXPECT_EQ(read.songs[1500].title, "S1500");

  // Past the playlist's limit the links are left out, and said so.
  std::string more;
  for (size_t i = 0; i < kMaxPlaylistSongs + 10; ++i) {
    more += "irealbook://T" + std::to_string(i) + "=Me=Rock=C=n=[C Z\n";
  }
  const auto capped = readIReal(more);
  ASSERT_TRUE(capped.ok()) << capped.error;
  EXPECT_EQ(capped.songs.size(), kMaxPlaylistSongs);
  EXPECT_EQ(capped.songs.back().title, "T" + std::to_string(kMaxPlaylistSongs - 1));
  EXPECT_TRUE(hasWarning(capped.warnings, "the other 10 links are left out"))
      << allWarnings(capped.warnings);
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
