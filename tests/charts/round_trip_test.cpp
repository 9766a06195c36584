#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "chart_test_support.h"
#include "charts/chart_formats.h"
#include "charts/chord_name.h"
#include "charts/fitter.h"
#include "charts/song_sheet.h"
#include "charts/song_style.h"
#include "song/song_file.h"

namespace kov::charts {
namespace {

using harmony::ChordCell;

// The chart as it sounds: degrees named in the key for a relative song,
// cells in their canonical form, nothing after END.
std::array<ChordCell, song::kCells> sounding(const song::Song& song) {
  std::array<ChordCell, song::kCells> cells{};
  const int shift = song.settings.relative ? song.settings.key : 0;
  for (int i = 0; i < song.settings.endBar * 4; ++i) {
    ChordCell c = canonicalCell(song.chart.cells[static_cast<size_t>(i)]);
    if (!c.empty() && shift != 0) {
      c.root = static_cast<uint8_t>((c.root - 1 + shift) % 12 + 1);
      if (c.bass != 0) c.bass = static_cast<uint8_t>((c.bass - 1 + shift) % 12 + 1);
    }
    cells[static_cast<size_t>(i)] = c;
  }
  return cells;
}

std::array<ChordCell, song::kCells> stored(const song::Song& song) {
  std::array<ChordCell, song::kCells> cells{};
  for (int i = 0; i < song.settings.endBar * 4; ++i) {
    cells[static_cast<size_t>(i)] = canonicalCell(song.chart.cells[static_cast<size_t>(i)]);
  }
  return cells;
}

// Writes the song to `extension` and reads it back through the fitter.
song::Song throughFormat(const song::Song& original, const std::string& extension,
                         Warnings& warnings) {
  const LeadSheet sheet = sheetFromSong(original, warnings);
  const auto written = writeChart("song" + extension, {sheet});
  EXPECT_TRUE(written.ok()) << written.error;
  warnings.append(written.warnings);
  const auto format = detectFormat("song" + extension, written.bytes);
  EXPECT_EQ(format, formatForPath(extension));
  const auto read = readChart(format, written.bytes);
  EXPECT_TRUE(read.ok()) << read.error << "\n" << written.bytes;
  warnings.append(read.warnings);
  if (read.songs.empty()) return {};
  auto fit = fitLeadSheet(read.songs.front());
  EXPECT_TRUE(fit.ok()) << fit.error;
  warnings.append(fit.warnings);
  return fit.song;
}

// The first cell where two charts differ, for a readable failure.
std::string firstDifference(const std::array<ChordCell, song::kCells>& a,
                            const std::array<ChordCell, song::kCells>& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    auto name = [](const ChordCell& c) {
      return c.empty() ? std::string("empty") : chordName(c, ChordSpelling::Symbol);
    };
    return "bar " + std::to_string(i / 4 + 1) + " beat " + std::to_string(i % 4 + 1) + ": " +
           name(a[i]) + " came back as " + name(b[i]);
  }
  return "";
}

void expectSameSong(const song::Song& original, const std::string& extension,
                    const std::string& name) {
  SCOPED_TRACE(name + " as " + extension);
  Warnings warnings;
  const song::Song back = throughFormat(original, extension, warnings);
  EXPECT_TRUE(warnings.empty()) << test::allWarnings(warnings);
  const auto& a = original.settings;
  const auto& b = back.settings;
  EXPECT_EQ(b.title, a.title);
  EXPECT_EQ(b.tempoIndex, a.tempoIndex);
  EXPECT_EQ(b.key, a.key);
  EXPECT_EQ(b.pattern, a.pattern);
  EXPECT_EQ(b.endBar, a.endBar);
  EXPECT_EQ(b.introBars, a.introBars);
  EXPECT_EQ(b.endingBars, a.endingBars);
  if (extension == ".html") {
    // iReal Pro names chords by letter: a relative song comes back absolute.
    EXPECT_EQ(firstDifference(sounding(original), sounding(back)), "");
  } else {
    EXPECT_EQ(b.relative, a.relative);
    EXPECT_EQ(firstDifference(stored(original), stored(back)), "");
  }
}

const char* const kExtensions[] = {".html", ".cho", ".txt", ".musicxml", ".mxl"};

TEST(RoundTripTest, ExamplesComeBackFromEveryFormat) {
  const std::filesystem::path examples = std::filesystem::path(KOV_SOURCE_DIR) / "data/examples";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".kov") continue;
    song::Song song;
    ASSERT_TRUE(song::LoadSong(song, entry.path().string()).ok()) << entry.path();
    for (const char* extension : kExtensions) {
      expectSameSong(song, extension, entry.path().filename().string());
    }
    ++count;
  }
  EXPECT_GE(count, 5);  // the examples are there to be tried
}

// A song as the entry panel and the marker rules can make it.
song::Song randomSong(std::mt19937& rng) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  song::Song song;
  auto& s = song.settings;
  static const char* const kTitles[] = {"", "Blue Note", "A, B", "夜の歌", "Take 5", "x"};
  s.title = kTitles[pick(0, 5)];
  s.tempoIndex = static_cast<int16_t>(pick(0, song::kTempoRows - 1));
  s.key = static_cast<int16_t>(pick(0, 11));
  s.relative = pick(0, 3) == 0;
  s.pattern = static_cast<int16_t>(pick(0, 39));
  s.endBar = static_cast<int16_t>(4 * pick(2, 18));
  s.introBars = static_cast<int16_t>(pick(0, 2) == 0 ? 4 * pick(1, 2) : 0);
  s.endingBars = static_cast<int16_t>(pick(0, 2) == 0 ? 4 : 0);
  if (s.endBar - s.introBars - 2 * s.endingBars < 4) s.introBars = s.endingBars = 0;
  s.playTo = s.endBar;
  const bool threeCells = factoryCount(s.pattern) == 3;  // 3/4 has no fourth beat
  for (int i = 0; i < s.endBar * 4; ++i) {
    if (pick(0, 2) == 0 || (threeCells && i % 4 == 3)) continue;
    ChordCell c;
    c.root = static_cast<uint8_t>(pick(1, 12));
    c.third = static_cast<uint8_t>(pick(0, 4));
    c.fifth = static_cast<uint8_t>(pick(0, 2));
    c.seventh = static_cast<uint8_t>(pick(0, 3));
    c.ninth = static_cast<uint8_t>(pick(0, 3));
    c.eleventh = static_cast<uint8_t>(pick(0, 2));
    c.thirteenth = static_cast<uint8_t>(pick(0, 2));
    c.bass = static_cast<uint8_t>(pick(0, 3) == 0 ? pick(1, 12) : 0);
    song.chart.cells[static_cast<size_t>(i)] = c;
  }
  return song;
}

TEST(RoundTripTest, RandomSongsComeBackFromEveryFormat) {
  std::mt19937 rng(20261220);
  for (int n = 0; n < 200; ++n) {
    const song::Song song = randomSong(rng);
    for (const char* extension : kExtensions) {
      expectSameSong(song, extension, "random song " + std::to_string(n));
      if (HasFailure()) return;  // one broken song is enough to read
    }
  }
}

TEST(RoundTripTest, WhatAFormatCannotHoldIsSaid) {
  song::Song song;
  song.settings.endBar = 4;
  song.settings.playTo = 4;
  song.settings.pattern = factory::kWaltz;
  song.chart.cells[3] = ChordCell{1, 0, 0, 0, 0, 0, 0, 0};   // the fourth cell of a 3/4 bar
  song.chart.cells[20] = ChordCell{5, 0, 0, 0, 0, 0, 0, 0};  // bar 6, after END
  Warnings warnings;
  sheetFromSong(song, warnings);
  EXPECT_TRUE(test::hasWarning(warnings, "fourth cell has no beat in 3/4"));
  EXPECT_TRUE(test::hasWarning(warnings, "after END"));

  // Only a page of links holds a playlist; the other formats refuse one, and
  // so does a name that is no chart file.
  const std::vector<LeadSheet> two(2, sheetFromSong(song, warnings));
  struct Case {
    const char* path;
    const char* error;
  };
  const Case cases[] = {
      {"two.txt", "plain text holds one song; write the 2 songs as .html or one by one"},
      {"two.cho", "ChordPro holds one song; write the 2 songs as .html or one by one"},
      {"two.mxl", "MusicXML holds one song; write the 2 songs as .html or one by one"},
      {"two.doc", "no chart format has the extension of two.doc"},
  };
  for (const Case& c : cases) {
    const WriteResult written = writeChart(c.path, two);
    EXPECT_EQ(written.error, c.error);
    EXPECT_TRUE(written.bytes.empty()) << c.path;
  }
  EXPECT_TRUE(writeChart("two.html", two).ok());
}

}  // namespace
}  // namespace kov::charts
