// The measurement that sets a song's live level before the window plays it
// (cli::LiveSongLevel, as the program gives it to the window): each example
// song, and the longest song, on each Debian soundfont that is installed.
// The first call loads the soundfont; each row is the median of five calls
// after it, with the gain it found.
//
//   song_level
//
// Build in Release for figures that mean anything.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/song_peak.h"
#include "patterns/pattern_file.h"
#include "render_song.h"
#include "song/song_file.h"

namespace {

using namespace kov;
using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

}  // namespace

int main() {
  patterns::PatternBank bank;
  std::vector<int> listed;
  const std::string source = KOV_SOURCE_DIR;
  if (!patterns::LoadPatternBank(bank, listed, source + "/data/rhythmp").ok()) {
    std::fprintf(stderr, "song_level: cannot read the factory bank\n");
    return 1;
  }
  struct Named {
    std::string name;
    song::Song song;
  };
  std::vector<Named> songs;
  for (const char* name :
       {"blues_in_f", "jazz_aaba", "pop_on_chords", "two_five_one", "waltz_in_c"}) {
    Named n{name, {}};
    if (!song::LoadSong(n.song, source + "/data/examples/" + name + ".kov", &listed).ok()) {
      std::fprintf(stderr, "song_level: cannot read %s\n", name);
      return 1;
    }
    songs.push_back(std::move(n));
  }
  songs.push_back({"longest (72 bars)", bench::longestSong()});

  for (const char* font : {"TimGM6mb", "FluidR3_GM"}) {
    const std::string path = std::string("/usr/share/sounds/sf2/") + font + ".sf2";
    if (!std::filesystem::is_regular_file(path)) continue;
    cli::LiveSongLevel level;
    const Steady::time_point load = Steady::now();
    level.gain(songs[0].song, bank, {}, {}, path);
    std::printf("%s: first measurement, with the soundfont's load, %.0f ms\n", font, msSince(load));
    for (const Named& n : songs) {
      std::vector<double> ms;
      double gain = 1;
      for (int run = 0; run < 5; ++run) {
        const Steady::time_point start = Steady::now();
        gain = level.gain(n.song, bank, {}, {}, path);
        ms.push_back(msSince(start));
      }
      std::sort(ms.begin(), ms.end());
      std::printf("  %-18s %7.1f ms  gain %+.2f dB\n", n.name.c_str(), ms[2],
                  20 * std::log10(gain));
    }
  }
  return 0;
}
