// A playlist of 1,000 songs as an iReal Pro page, read, fitted and split
// into 1,000 .kov files: CPU time (user + system) and wall time of each
// stage, and the peak memory. Run from the build folder:
//   bench/charts_split [songs]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "charts/chart_import.h"
#include "charts/ireal.h"
#include "charts/song_sheet.h"
#include "cli/chart_files.h"
#include "random_chart.h"
#include "song/song_file.h"

namespace {

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}
// User and system CPU time of the process so far.
std::pair<double, double> cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Stage {
  const char* name;
  double user = 0;
  double system = 0;
  double wall = 0;
};

template <typename F>
Stage measure(const char* name, F&& work) {
  const auto [user, system] = cpuSeconds();
  const auto wall = std::chrono::steady_clock::now();
  work();
  const auto [userAfter, systemAfter] = cpuSeconds();
  return {name, userAfter - user, systemAfter - system,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count()};
}

// A 32-bar song of chords on the first and third beats.
kov::song::Song songNumber(int n, std::mt19937& rng) {
  kov::song::Song song;
  song.settings.title = "Tune " + std::to_string(n);
  kov::bench::fillRandomChart(song, rng);
  return song;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  std::mt19937 rng(1000);
  std::vector<kov::charts::LeadSheet> sheets;
  kov::charts::Warnings warnings;
  for (int n = 1; n <= count; ++n)
    sheets.push_back(kov::charts::sheetFromSong(songNumber(n, rng), warnings));
  const std::string page = kov::charts::writeIRealHtml(sheets, "Bench", warnings);

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kov-bench-split-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);

  kov::charts::ImportResult imported;
  kov::cli::SplitResult written;
  const Stage read =
      measure("read and fit", [&] { imported = kov::charts::importChart("p.html", page); });
  const Stage write = measure("write .kov files", [&] {
    written = kov::cli::writeSplit(imported.songs, folder.string(), false);
  });
  std::filesystem::remove_all(folder);
  if (!imported.ok() || !written.ok() || written.written.size() != static_cast<size_t>(count)) {
    std::fprintf(stderr, "bench failed: %s\n", imported.error.c_str());
    return 1;
  }
  std::printf("playlist: %d songs of 32 bars, %zu bytes of HTML\n", count, page.size());
  // Each file goes through a temporary file that is flushed to the disk
  // (fsync) and renamed: that is the system time of the second stage.
  const Stage total{"total", read.user + write.user, read.system + write.system,
                    read.wall + write.wall};
  for (const Stage& s : {read, write, total}) {
    std::printf("%-18s cpu %.3f s (user %.3f, system %.3f)  wall %.3f s\n", s.name,
                s.user + s.system, s.user, s.system, s.wall);
  }
  std::printf("peak memory        %ld KiB\n", peakKilobytes());
  return 0;
}
