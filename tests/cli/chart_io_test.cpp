// kov-render with chart files: reading them into songs, --split for a
// playlist, writing the chart formats.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "charts/chart_import.h"
#include "charts/chord_name.h"
#include "cli/chart_files.h"
#include "cli_fixtures.h"
#include "in_language.h"
#include "song/transpose.h"

namespace kov::cli {
namespace {

using test::runRender;

std::string playlist() {
  return std::string(KOV_TEST_DATA_DIR) + "/charts/ireal_playlist.html";
}

TEST(KovRenderCharts, SplitWritesOneSongFilePerSongAndReplacesOnlyWithForce) {
  const test::InLanguage english(gui::Language::English);
  test::TempFolder dir;
  auto r = runRender({playlist(), "--split", dir.path(), "--patterns", test::factoryBank()});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"Blues for Tests.kov", "Form Test.kov"}));
  // The approximations are told, each with its file and song (and bar); the
  // diminished seventh is what the dim cell sounds, and needs no word.
  EXPECT_NE(r.err.find("ireal_playlist.html: song 2: tempo 160 plays as tempo 155"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Bo7"), std::string::npos) << r.err;

  song::Song blues;
  ASSERT_TRUE(song::LoadSong(blues, dir / "Blues for Tests.kov").ok());
  EXPECT_EQ(blues.settings.title, "Blues for Tests");
  EXPECT_EQ(blues.settings.endBar, 24);
  EXPECT_EQ(blues.settings.key, 5);
  EXPECT_EQ(charts::chordName(blues.chart.cells[12], charts::ChordSpelling::Symbol), "Cm7");

  // A second split finds the names taken and writes nothing.
  const std::string before = test::readFile(dir / "Form Test.kov");
  r = runRender({playlist(), "--split", dir.path(), "--patterns", test::factoryBank()});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("Blues for Tests.kov is there already: give --force"), std::string::npos)
      << r.err;
  EXPECT_EQ(test::readFile(dir / "Form Test.kov"), before);
  r = runRender({playlist(), "--split", dir.path(), "--force", "--patterns", test::factoryBank()});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(dir.names().size(), 2u);
}

TEST(KovRenderCharts, APlaylistNeedsSplitOrAPageOfLinks) {
  const test::InLanguage english(gui::Language::English);
  test::TempFolder dir;
  auto r = runRender({playlist(), "-o", dir / "a.mid", "--patterns", test::factoryBank()});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("holds 2 songs: give --split DIR"), std::string::npos) << r.err;
  EXPECT_TRUE(dir.names().empty());

  r = runRender({playlist(), "-o", dir / "copy.html", "--patterns", test::factoryBank()});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // The folder of a split is made when it is missing.
  r = runRender({dir / "copy.html", "--split", dir / "songs", "--patterns", test::factoryBank()});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(test::readFile(dir / "songs/Form Test.kov").empty(), false);
  r = runRender(
      {dir / "copy.html", "--split", dir / "no/such/folder", "--patterns", test::factoryBank()});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("folder: cannot make it: its parent folder does not exist"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(test::fs::exists(dir / "no"));
}

// A split writes regular files inside its folder and nothing else, even with
// --force: a link is not followed out of it, a FIFO or a folder is not
// replaced.
TEST(KovRenderCharts, SplitReplacesOnlyRegularFilesInItsFolder) {
  const test::InLanguage english(gui::Language::English);
  test::TempFolder dir, elsewhere;
  const std::string outside = elsewhere / "precious.txt";
  ASSERT_EQ(platform::writeFileAtomic(outside, "keep me"), platform::kOk);
  struct Case {
    std::string what;
    void (*make)(const std::string& name, const std::string& outside);
  };
  const Case cases[] = {
      {"link to a file",
       [](const std::string& name, const std::string& outside) {
         ASSERT_EQ(::symlink(outside.c_str(), name.c_str()), 0);
       }},
      {"dangling link",
       [](const std::string& name, const std::string& outside) {
         ASSERT_EQ(::symlink((outside + ".new").c_str(), name.c_str()), 0);
       }},
      {"FIFO", [](const std::string& name,
                  const std::string&) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }},
      {"folder", [](const std::string& name,
                    const std::string&) { ASSERT_EQ(::mkdir(name.c_str(), 0755), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string songs = dir / c.what;
    ASSERT_EQ(::mkdir(songs.c_str(), 0755), 0);
    const std::string taken = songs + "/Form Test.kov";
    c.make(taken, outside);
    const auto r =
        runRender({playlist(), "--split", songs, "--force", "--patterns", test::factoryBank()});
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_NE(r.err.find("Form Test.kov is no regular file"), std::string::npos) << r.err;
    struct stat info {};
    EXPECT_EQ(::lstat(taken.c_str(), &info), 0);
    EXPECT_FALSE(S_ISREG(info.st_mode));
    EXPECT_FALSE(test::fs::exists(songs + "/Blues for Tests.kov"));  // nothing at all is written
    EXPECT_EQ(test::readFile(outside), "keep me");
    EXPECT_EQ(elsewhere.names(), std::vector<std::string>{"precious.txt"});
  }
}

// A split that fails while writing takes back what it made, the folder too.
// A file size limit stands in for a full disk, as it binds root as well; its
// signal is ignored meanwhile so that it cannot end the test run.
TEST(KovRenderCharts, ASplitThatFailsOnAFullDiskRemovesTheFolderItMade) {
  test::TempFolder dir;
  charts::ImportResult imported = charts::importChart(playlist(), test::readFile(playlist()));
  ASSERT_TRUE(imported.ok()) << imported.error;
  const std::string songs = dir / "songs";
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 4096;  // a song file is larger
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const SplitResult made = writeSplit(imported.songs, songs, false);
  // An existing folder stays, and so does what it held.
  ASSERT_EQ(::mkdir((dir / "kept").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("x", (dir / "kept/other").c_str()), 0);
  const SplitResult kept = writeSplit(imported.songs, dir / "kept", false);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(made.failure, SplitResult::Failure::Write);
  EXPECT_EQ(made.code, platform::kDiskFull);
  EXPECT_FALSE(test::fs::exists(songs));
  EXPECT_EQ(kept.failure, SplitResult::Failure::Write);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"kept"});
  EXPECT_EQ(test::fs::is_symlink(dir / "kept/other"), true);
  EXPECT_EQ(std::distance(test::fs::directory_iterator(dir / "kept"), {}), 1);
}

TEST(KovRenderCharts, ASongGoesOutAndComesBackInEveryChartFormat) {
  test::TempFolder dir;
  const std::string example = std::string(KOV_SOURCE_DIR) + "/data/examples/blues_in_f.kov";
  song::Song original;
  ASSERT_TRUE(song::LoadSong(original, example).ok());
  for (const char* name : {"song.html", "song.cho", "song.txt", "song.musicxml", "song.mxl"}) {
    SCOPED_TRACE(name);
    auto r = runRender({example, "-o", dir / name, "--patterns", test::factoryBank()});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(r.err, "");
    r = runRender({dir / name, "-o", dir / "back.kov", "--patterns", test::factoryBank()});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    song::Song back;
    ASSERT_TRUE(song::LoadSong(back, dir / "back.kov").ok());
    EXPECT_EQ(back.settings.title, original.settings.title);
    EXPECT_EQ(back.settings.tempoIndex, original.settings.tempoIndex);
    EXPECT_EQ(back.settings.endBar, original.settings.endBar);
    for (int i = 0; i < original.settings.endBar * 4; ++i) {
      ASSERT_EQ(charts::canonicalCell(back.chart.cells[i]),
                charts::canonicalCell(original.chart.cells[i]))
          << "cell " << i;
    }
  }
}

TEST(KovRenderCharts, AChartFileForATransposingInstrumentIsWrittenAsItsPlayerReadsIt) {
  test::TempFolder dir;
  const std::string example = std::string(KOV_SOURCE_DIR) + "/data/examples/blues_in_f.kov";
  song::Song concert;
  ASSERT_TRUE(song::LoadSong(concert, example).ok());
  for (const auto& [view, name] : {std::pair{"Bb", "bb.cho"}, std::pair{"Eb", "eb.musicxml"}}) {
    SCOPED_TRACE(view);
    auto r =
        runRender({example, "-o", dir / name, "--view", view, "--patterns", test::factoryBank()});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    r = runRender({dir / name, "-o", dir / "back.kov", "--patterns", test::factoryBank()});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    song::Song back;
    ASSERT_TRUE(song::LoadSong(back, dir / "back.kov").ok());
    // What comes back is the song as the player reads it, not concert pitch.
    const song::Song written = song::songAsWritten(concert, *harmony::instrumentViewNamed(view));
    for (int i = 0; i < concert.settings.endBar * 4; ++i) {
      ASSERT_EQ(charts::canonicalCell(back.chart.cells[i]),
                charts::canonicalCell(written.chart.cells[i]))
          << "cell " << i;
    }
    ASSERT_FALSE(concert.chart.cells[0].empty());
    EXPECT_NE(back.chart.cells[0].root, concert.chart.cells[0].root);
  }
}

TEST(KovRenderCharts, AChartThatCannotBeReadLeavesNoOutput) {
  const test::InLanguage english(gui::Language::English);
  test::TempFolder dir;
  const std::string big = dir / "big.txt";
  ASSERT_EQ(platform::writeFileAtomic(big, std::string((16u << 20) + 1, 'C')), platform::kOk);
  auto r = runRender({big, "-o", dir / "out.kov", "--patterns", test::factoryBank()});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("big.txt: larger than 16 MiB"), std::string::npos) << r.err;

  const std::string fiveFour = dir / "five.txt";
  ASSERT_EQ(platform::writeFileAtomic(fiveFour, "Time: 5/4\n| C . . . . |\n"), platform::kOk);
  r = runRender({fiveFour, "-o", dir / "out.kov", "--patterns", test::factoryBank()});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("5/4 cannot be played"), std::string::npos) << r.err;

  const std::string broken = dir / "broken.html";
  ASSERT_EQ(platform::writeFileAtomic(broken, "<a href=\"irealb://A%3DB%zz\">x</a>"),
            platform::kOk);
  r = runRender({broken, "--split", dir.path(), "--patterns", test::factoryBank()});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("broken percent escape"), std::string::npos) << r.err;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"big.txt", "broken.html", "five.txt"}));
}

// A text of links whose titles hold a plain apostrophe gives every song; a
// link that cannot be read is named, and a file of which no song can be
// played ends in failure and writes nothing.
TEST(KovRenderCharts, EverySongOfATextOfLinksIsReadOrNamed) {
  const test::InLanguage english(gui::Language::English);
  test::TempFolder dir;
  const std::string links = dir / "links.txt";
  ASSERT_EQ(platform::writeFileAtomic(links,
                                      "irealbook://Moanin'=Timmons Bobby=Hard Bop=F-=n=[T44F-7 Z\n"
                                      "irealb://Bad%3DMe%zz\n"
                                      "irealbook://Rock 'n' Roll=Me=Rock=C=n=[T44C |G Z\n"),
            platform::kOk);
  const std::string out = dir / "out";
  auto r = runRender({links, "--split", out, "--patterns", test::factoryBank()});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  std::vector<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator(out)) {
    written.push_back(e.path().filename().string());
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"Moanin'.kov", "Rock 'n' Roll.kov"}));
  EXPECT_NE(r.err.find("link 2 (\"Bad\") cannot be read: broken percent escape"), std::string::npos)
      << r.err;

  const std::string unplayable = dir / "five.txt";
  ASSERT_EQ(platform::writeFileAtomic(unplayable,
                                      "irealbook://One=Me=Rock=C=n=[T54C Z\n"
                                      "irealbook://Two=Me=Rock=C=n=[T54G Z\n"),
            platform::kOk);
  const std::string none = dir / "none";
  r = runRender({unplayable, "--split", none, "--patterns", test::factoryBank()});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("none of the 2 songs can be played"), std::string::npos) << r.err;
  r = runRender({unplayable, "-o", dir / "one.kov", "--patterns", test::factoryBank()});
  EXPECT_EQ(r.status, kExitFailure) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "one.kov"));
}

// What a chart says beside its chords goes where a field holds it: the
// composer and the sections into the chart text and the chart files made
// from it, and a song file, which has no place for them, says so.
TEST(KovRenderCharts, TheComposerAndTheSectionsGoWhereAFieldHoldsThem) {
  const test::InLanguage english(gui::Language::English);
  test::TempFolder dir;
  const std::string chart = dir / "chart.txt";
  ASSERT_EQ(platform::writeFileAtomic(
                chart, "irealbook://Tune=Writer Some=Rock=C=n=[*AT44C |F |*BG |C Z\n"),
            platform::kOk);
  auto r = runRender({chart, "--chart", "--patterns", test::factoryBank()});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.out.find("作曲: Writer Some\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("セクション: A 1 B 3\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("not kept"), std::string::npos) << r.err;

  r = runRender({chart, "-o", dir / "tune.musicxml", "--patterns", test::factoryBank()});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const std::string xml = test::readFile(dir / "tune.musicxml");
  EXPECT_NE(xml.find("<creator type=\"composer\">Writer Some</creator>"), std::string::npos);
  EXPECT_NE(xml.find("<rehearsal>B</rehearsal>"), std::string::npos) << xml;
  r = runRender({chart, "-o", dir / "tune.cho", "--patterns", test::factoryBank()});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const std::string cho = test::readFile(dir / "tune.cho");
  EXPECT_NE(cho.find("{start_of_grid: B}"), std::string::npos) << cho;
  EXPECT_NE(cho.find("{composer: Writer Some}"), std::string::npos) << cho;

  r = runRender({chart, "-o", dir / "tune.kov", "--patterns", test::factoryBank()});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("the composer \"Writer Some\" is not kept in the song"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("the section names are not kept in the song: A (bar 1), B (bar 3)"),
            std::string::npos)
      << r.err;
}

// What a chart gives a song is what KOV reads back: a title with no control
// characters, cut to what the title box holds, and messages that quote the
// input only as far as a line shows it.
TEST(KovRenderCharts, EverythingWrittenFromAChartIsReadBack) {
  const test::InLanguage english(gui::Language::English);
  test::TempFolder dir;
  struct Case {
    std::string name;
    std::string bytes;
    std::string title;  // as read back
    std::string warning;
  };
  const std::string longTitle(3'000'000, 'T');
  const Case cases[] = {
      {"escape.txt", "Title: Red \x1b[31mtext\x07\n| C | F |\n", "Red ?[31mtext?", ""},
      {"nul.html", "irealbook://A%00B%1B%5B2J%C2%9BC=M%1Be=Swing=C=n=[*%1BA C   |F   ]",
       "A?B?[2J??C", ""},
      {"long.txt", "Title: " + longTitle + "\n| C | F |\n", std::string(32767, 'T'),
       "the title is too long: its first 32767 characters are kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(platform::writeFileAtomic(dir / c.name, c.bytes), platform::kOk);
    auto r = runRender({dir / c.name, "-o", dir / "out.kov", "--patterns", test::factoryBank()});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(r.err.find(c.warning) != std::string::npos, true) << r.err;
    const std::string file = test::readFile(dir / "out.kov");
    for (const char control : {'\0', '\a', '\x1b'}) {
      EXPECT_EQ(file.find(control), std::string::npos);
    }
    song::Song back;
    ASSERT_TRUE(song::LoadSong(back, dir / "out.kov").ok());
    EXPECT_EQ(back.settings.title, c.title);
    r = runRender({dir / c.name, "--chart", "--patterns", test::factoryBank()});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_NE(r.out.find(c.title.substr(0, 10)), std::string::npos);
  }

  // A chord name of a megabyte is quoted in a line of readable length.
  const std::string huge = "Title: Huge\n| C Xq" + std::string(1'000'000, 'q') + " |\n";
  ASSERT_EQ(platform::writeFileAtomic(dir / "huge.txt", huge), platform::kOk);
  const auto r =
      runRender({dir / "huge.txt", "-o", dir / "out.kov", "--patterns", test::factoryBank()});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("\"Xqqq"), std::string::npos) << r.err.substr(0, 300);
  for (size_t start = 0, end; start < r.err.size(); start = end + 1) {
    end = r.err.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(end - start, 300u) << r.err.substr(start, 300);
  }
}

TEST(SongFileNames, AreSafeAndUnique) {
  struct Row {
    const char* title;
    const char* name;
  };
  const Row table[] = {
      {"Blue Bossa", "Blue Bossa.kov"},
      {"a/b\\c", "a_b_c.kov"},
      {"../../etc/passwd", "_.._etc_passwd.kov"},
      {".hidden", "hidden.kov"},
      {"  spaced.  ", "spaced.kov"},
      {"", "song 7.kov"},
      {"...", "song 7.kov"},
      {"what? <no>", "what_ _no_.kov"},
      {"tab\there", "tab_here.kov"},
      {"夜の歌", "夜の歌.kov"},
  };
  for (const auto& row : table) EXPECT_EQ(songFileName(row.title, 7), row.name) << row.title;

  // Long titles are cut at a character's boundary.
  std::string longTitle;
  for (int i = 0; i < 60; ++i) longTitle += "歌";  // three bytes each
  const std::string cut = songFileName(longTitle, 1);
  EXPECT_LE(cut.size(), 104u);
  EXPECT_EQ((cut.size() - 4) % 3, 0u);

  std::vector<song::Song> songs(4);
  songs[0].settings.title = "Tune";
  songs[1].settings.title = "tune";
  songs[2].settings.title = "Tune";
  songs[3].settings.title = "Other";
  EXPECT_EQ(songFileNames(songs),
            (std::vector<std::string>{"Tune.kov", "tune (2).kov", "Tune (3).kov", "Other.kov"}));
}

}  // namespace
}  // namespace kov::cli
