// kov-render on the longest song the markers allow: 72 bars, 6 choruses, a
// chord in every cell, the factory 16-beat pattern (16 strikes a bar) with
// clicks all through. Renders it to .mid and to .wav through the program's
// own main and prints each as a multiple of real time, with the peak memory.
//
//   render [SOUNDFONT [INSTRUMENT]]
//
// The soundfont defaults to KOV_SOUNDFONT, else TimGM6mb, else what the
// synthesizer finds; the instrument (0..30, the song's instrument row) to
// the piano. Build in Release for figures that mean anything.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/render_song.h"
#include "cli/kov_render.h"
#include "cli/offline_render.h"
#include "patterns/pattern_file.h"
#include "platform/text_file.h"
#include "playback/midi/synth_port.h"
#include "render/offline_synth.h"
#include "song/song_file.h"

namespace {

using namespace kov;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Runs kov-render's main and returns the wall seconds it took.
double timeRender(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const Steady::time_point start = Steady::now();
  const int status = cli::kovRenderMain(args, out, err);
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  if (status != 0) {
    std::fprintf(stderr, "kov-render failed (%d): %s", status, err.str().c_str());
    std::exit(1);
  }
  return seconds;
}

std::string chooseSoundfont(int argc, char** argv) {
  if (argc > 1) return argv[1];
  if (const char* env = std::getenv("KOV_SOUNDFONT"); env && *env) return env;
  const std::string tim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (fs::exists(tim)) return tim;
  return midi::findSoundfont();
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = (fs::temp_directory_path() / "kov-render-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string bank = std::string(KOV_SOURCE_DIR) + "/data/rhythmp";
  song::Song s = bench::longestSong();
  if (argc > 2) s.settings.instrument = static_cast<int16_t>(std::atoi(argv[2]));
  const std::string songPath = folder + "/longest.kov";
  if (!song::SaveSong(s, songPath).ok()) {
    std::fprintf(stderr, "cannot write %s\n", songPath.c_str());
    return 1;
  }

  patterns::PatternBank patterns;
  std::string bankBytes;
  int slots = 0;
  if (platform::readWholeFile(bank, bankBytes) != 0 ||
      patterns::readPatternBank(bankBytes, patterns, slots) != 0) {
    std::fprintf(stderr, "cannot read %s\n", bank.c_str());
    return 1;
  }
  const cli::TickRate rate = cli::tickRateOf(s, patterns);
  const long ticks = (1 + 72 * 6) * 48;
  const double songSeconds = static_cast<double>(ticks) * rate.k / rate.tempo / 1000.0;
  std::printf(
      "song: 72 bars x 6 choruses + count bar = %ld ticks of %d/%d ms, %.1f s; pattern %s\n", ticks,
      rate.k, rate.tempo, songSeconds, patterns.slots[bench::kSixteenBeat].name.c_str());

  const std::string mid = folder + "/longest.mid";
  std::vector<double> midTimes;
  for (int run = 0; run < 7; ++run) {
    midTimes.push_back(timeRender({songPath, "-o", mid, "--patterns", bank}));
  }
  std::sort(midTimes.begin(), midTimes.end());
  std::printf(
      ".mid: %ju bytes; median %.1f ms = %.0fx real time (best %.1f ms = %.0fx); peak RSS %.1f "
      "MB\n",
      static_cast<uintmax_t>(fs::file_size(mid)), midTimes[3] * 1e3, songSeconds / midTimes[3],
      midTimes[0] * 1e3, songSeconds / midTimes[0], peakRssMb());

  const std::string font = chooseSoundfont(argc, argv);
  const std::string wav = folder + "/longest.wav";
  const double wavTime = timeRender({songPath, "-o", wav, "--patterns", bank, "--soundfont", font});
  const auto wavBytes = fs::file_size(wav);
  const double audioSeconds = static_cast<double>(wavBytes - 44) / 4.0 / cli::kWavSampleRate;
  std::printf(".wav: %.1f MB, %.1f s of audio in %.2f s = %.0fx real time (%s); peak RSS %.1f MB\n",
              static_cast<double>(wavBytes) / 1e6, audioSeconds, wavTime, audioSeconds / wavTime,
              font.c_str(), peakRssMb());

  // The same render once more, to tell how its notes were sounded.
  midi::OpenError error;
  auto synth = render::OfflineSynth::open({.soundfont = font}, error);
  if (synth && cli::renderAudio(s, patterns, *synth, [](std::span<const float>) {})) {
    const render::OfflineRenderStats& st = synth->stats();
    std::printf(
        "notes: %ju struck, %ju rendered on their own, %ju from those, %ju on the synthesizer; "
        "kept renderings at most %.1f MB\n",
        static_cast<uintmax_t>(st.notes), static_cast<uintmax_t>(st.rendered),
        static_cast<uintmax_t>(st.reused), static_cast<uintmax_t>(st.direct),
        static_cast<double>(st.peakNoteMemory) / 1e6);
  }

  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
