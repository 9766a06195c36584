// A generated playlist of 1,460 songs as an iReal Pro page opened as a
// songbook, then filtered key by key as a user types: the wall time of the
// open (the median and the slowest of several) and of each keystroke's
// filter, and of a sort by each column. Run from the build folder:
//   bench/songbook [songs]
// or writes the generated page, to try the window with:
//   bench/songbook --write FILE.html [songs]
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "charts/ireal.h"
#include "charts/song_sheet.h"
#include "main_window/songbook.h"
#include "random_chart.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Figures {
  double median = 0, slowest = 0;
};
Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

const char* const kWords[] = {"Autumn", "Blue",  "Night", "Café",   "Señor", "Moon",
                              "River",  "Dream", "Île",   "Garden", "Train", "Rhythm"};
const char* const kComposers[] = {"J. Kosma",   "A. C. Jobim", "D. Ellington", "T. Monk",
                                  "M. Legrand", "Dvořák",      "C. Porter",    "B. Strayhorn"};
const char* const kStyles[] = {"Medium Swing", "Bossa Nova", "Ballad", "Up Tempo Swing",
                               "Latin",        "Even 8ths",  "Waltz",  "Samba"};

kov::song::Song songNumber(int n, std::mt19937& rng) {
  kov::song::Song song;
  song.settings.title =
      std::string(kWords[rng() % 12]) + " " + kWords[rng() % 12] + " " + std::to_string(n);
  kov::bench::fillRandomChart(song, rng);
  return song;
}

}  // namespace

int main(int argc, char** argv) {
  const bool writeOnly = argc > 2 && std::string(argv[1]) == "--write";
  const int countArg = writeOnly ? 3 : 1;
  const int count = argc > countArg ? std::atoi(argv[countArg]) : 1460;
  std::mt19937 rng(1460);
  std::vector<kov::charts::LeadSheet> sheets;
  kov::charts::Warnings warnings;
  for (int n = 1; n <= count; ++n) {
    kov::charts::LeadSheet sheet = kov::charts::sheetFromSong(songNumber(n, rng), warnings);
    sheet.composer = kComposers[rng() % 8];
    sheet.style = kStyles[rng() % 8];
    sheets.push_back(std::move(sheet));
  }
  const std::string page = kov::charts::writeIRealHtml(sheets, "Bench", warnings);
  if (writeOnly) {
    std::ofstream(argv[2], std::ios::binary) << page;
    return 0;
  }
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("kov-bench-songbook-" + std::to_string(getpid()) + ".html");
  std::ofstream(file, std::ios::binary) << page;

  std::vector<double> opens;
  std::optional<kov::gui::Songbook> book;
  for (int run = 0; run < 7; ++run) {
    std::string error;
    const auto t = Clock::now();
    book = kov::gui::Songbook::open(file.string(), error);
    opens.push_back(msSince(t));
    if (!book || book->entries().size() != static_cast<size_t>(count)) {
      std::fprintf(stderr, "bench failed: %s\n", error.c_str());
      std::filesystem::remove(file);
      return 1;
    }
  }
  std::filesystem::remove(file);

  // A user types a title, a composer with an accent typed without it, and
  // two words, then deletes back to nothing.
  std::vector<double> keystrokes;
  size_t fewest = book->entries().size();
  for (const char* typed : {"autumn night", "dvorak", "cafe bossa"}) {
    const QString text = QString::fromUtf8(typed);
    for (int n = 1; n <= text.size(); ++n) {
      const auto t = Clock::now();
      book->setFilter(text.left(n));
      keystrokes.push_back(msSince(t));
      fewest = std::min(fewest, book->shown().size());
    }
    for (int n = static_cast<int>(text.size()) - 1; n >= 0; --n) {
      const auto t = Clock::now();
      book->setFilter(text.left(n));
      keystrokes.push_back(msSince(t));
    }
  }
  std::vector<double> sorts;
  for (int c = 0; c < kov::gui::Songbook::kColumns; ++c) {
    const auto t = Clock::now();
    book->sortBy(static_cast<kov::gui::Songbook::Column>(c), c % 2 == 1);
    sorts.push_back(msSince(t));
  }

  const Figures open = figures(opens), key = figures(keystrokes), sort = figures(sorts);
  std::printf("playlist: %d songs of 32 bars, %zu bytes of HTML\n", count, page.size());
  std::printf("open (read and list)   median %.1f ms, slowest %.1f ms of %zu runs\n", open.median,
              open.slowest, opens.size());
  std::printf(
      "filter per keystroke   median %.3f ms, slowest %.3f ms of %zu keystrokes "
      "(fewest shown: %zu)\n",
      key.median, key.slowest, keystrokes.size(), fewest);
  std::printf("sort by a column       median %.2f ms, slowest %.2f ms of %zu columns\n",
              sort.median, sort.slowest, sorts.size());
  return 0;
}
