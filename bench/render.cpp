// kov-render on the longest song the markers allow: 72 bars, 6 choruses, a
// chord in every cell, the factory 16-beat pattern (16 strikes a bar) with
// clicks all through. Renders it with the kov-render program and prints
// each export as a multiple of real time with the processor time and the
// peak memory of the process that made it, beside the FluidSynth program
// rendering the same song's .mid in the same run, the yardstick.
//
//   render [SOUNDFONT [INSTRUMENT,... | all [rows]]]
//
// The soundfont defaults to KOV_SOUNDFONT, else TimGM6mb, else what the
// synthesizer finds; the instruments (0..30, the song's instrument row) to
// the piano. Each gets a .wav row (the median of three runs) with the
// yardstick on its own .mid; then every format for the first instrument,
// which "rows" leaves out. Build in Release for figures that mean anything.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/offline_render.h"
#include "patterns/pattern_file.h"
#include "platform/text_file.h"
#include "playback/midi/synth_port.h"
#include "render/offline_synth.h"
#include "render_song.h"
#include "song/song_file.h"
#include "song/song_lists.h"

namespace {

using namespace kov;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  double peakRssMb = 0;
  // Processor time of all its threads, user and system: where the machine
  // is shared, the wall time swings far more from run to run than this.
  double cpuSeconds = 0;
};

// Runs `work` in a child process, so that the peak memory is its own.
template <typename Work>
Run inChild(const Work& work) {
  const Steady::time_point start = Steady::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (child == 0) _exit(work());
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "render failed (status %d)\n", status);
    std::exit(1);
  }
  const auto toSeconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0,
          toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime)};
}

// The program itself, as a user runs it, with its own start-up (the
// language of the windows, Qt's catalogue) in its time and its memory.
Run timeRender(const std::vector<std::string>& args) {
  return inChild([&args] {
    std::vector<char*> argv = {const_cast<char*>(KOV_RENDER_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (const int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0) ::dup2(quiet, STDOUT_FILENO);
    ::execv(KOV_RENDER_PROGRAM, argv.data());
    std::perror(KOV_RENDER_PROGRAM);
    return 127;
  });
}

std::string chooseSoundfont(const std::string& given) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("KOV_SOUNDFONT"); env && *env) return env;
  const std::string tim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (fs::exists(tim)) return tim;
  return midi::findSoundfont();
}

// How the notes of the song were sounded, found in a child as well: a
// synthesizer's threads in this process would hang the next child.
render::OfflineRenderStats statsOf(const song::Song& s, const patterns::PatternBank& bank,
                                   const std::string& font) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  inChild([&] {
    midi::OpenError error;
    auto synth = render::OfflineSynth::open({.soundfont = font}, error);
    render::OfflineRenderStats st{};
    if (synth && cli::renderAudio(s, bank, *synth, [](std::span<const float>) {})) {
      st = synth->stats();
    }
    return write(fds[1], &st, sizeof st) == static_cast<ssize_t>(sizeof st) ? 0 : 1;
  });
  render::OfflineRenderStats st{};
  if (read(fds[0], &st, sizeof st) != static_cast<ssize_t>(sizeof st)) st = {};
  close(fds[0]);
  close(fds[1]);
  return st;
}

// The run of median time of three, against the noise of a shared machine;
// the most memory any of them took.
template <typename Render>
Run medianOf3(const Render& render) {
  std::vector<Run> runs = {render(), render(), render()};
  double rss = 0;
  for (const Run& r : runs) rss = std::max(rss, r.peakRssMb);
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  return {runs[1].seconds, rss, runs[1].cpuSeconds};
}

bool haveProgram(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = (fs::temp_directory_path() / "kov-render-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string bankPath = std::string(KOV_SOURCE_DIR) + "/data/rhythmp";
  const std::string font = chooseSoundfont(argc > 1 ? argv[1] : "");
  const std::string which = argc > 2 ? argv[2] : "0";
  std::vector<int> instruments;
  if (which == "all") {
    for (int i = 0; i < 31; ++i) instruments.push_back(i);
  } else {
    for (size_t at = 0; at < which.size(); at = which.find(',', at) + 1) {
      instruments.push_back(std::atoi(which.c_str() + at));
      if (which.find(',', at) == std::string::npos) break;
    }
  }
  const bool yardstick = haveProgram("fluidsynth");
  if (!yardstick)
    std::printf("(no fluidsynth program for the yardstick: apt-get install fluidsynth)\n");
  // FluidSynth's own program on a .mid, one synthesizer playing the whole
  // song.
  const auto fluidsynth = [&](const std::string& midi, const std::string& out) {
    const std::string command = "fluidsynth -q -n -i -r 44100 -F '" + out + "' '" + font + "' '" +
                                midi + "' >/dev/null 2>&1";
    return inChild([&command] { return std::system(command.c_str()) == 0 ? 0 : 1; });
  };

  patterns::PatternBank bank;
  std::string bankBytes;
  int slots = 0;
  if (platform::readWholeFile(bankPath, bankBytes) != platform::kOk ||
      patterns::readPatternBank(bankBytes, bank, slots) != platform::kOk) {
    std::fprintf(stderr, "cannot read %s\n", bankPath.c_str());
    return 1;
  }
  song::Song s = bench::longestSong();
  const cli::TickRate rate = cli::tickRateOf(s, bank);
  const long ticks = (1 + 72 * 6) * 48;
  const double songSeconds = static_cast<double>(ticks) * rate.k / rate.tempo / 1000.0;
  std::printf(
      "song: 72 bars x 6 choruses + count bar = %ld ticks of %d/%d ms, %.1f s; pattern %s\n", ticks,
      rate.k, rate.tempo, songSeconds, bank.slots[bench::kSixteenBeat].name.c_str());
  std::printf("soundfont: %s\n\n", font.c_str());

  auto songFor = [&](int instrument) {
    song::Song each = s;
    each.settings.instrument = static_cast<int16_t>(instrument);
    const std::string path = folder + "/longest" + std::to_string(instrument) + ".kov";
    if (!song::SaveSong(each, path).ok()) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
    return path;
  };
  auto audio = [&](const std::string& songPath, const std::string& out,
                   std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {songPath, "-o",          out, "--patterns",
                                     bankPath, "--soundfont", font};
    args.insert(args.end(), extra.begin(), extra.end());
    return timeRender(args);
  };

  // .mid: the median of 7 runs.
  const std::string piano = songFor(instruments.front());
  const std::string mid = folder + "/longest.mid";
  std::vector<double> midTimes;
  double midRss = 0;
  for (int run = 0; run < 7; ++run) {
    const Run r = timeRender({piano, "-o", mid, "--patterns", bankPath});
    midTimes.push_back(r.seconds);
    midRss = std::max(midRss, r.peakRssMb);
  }
  std::sort(midTimes.begin(), midTimes.end());
  std::printf(".mid: %ju bytes, median %.1f ms = %.0fx real time; peak RSS %.1f MB\n\n",
              static_cast<uintmax_t>(fs::file_size(mid)), midTimes[3] * 1e3,
              songSeconds / midTimes[3], midRss);

  std::printf(
      "| instrument | .wav | CPU | peak RSS | fluidsynth -F | CPU | faster | notes kept / direct "
      "| memory kept |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (const int instrument : instruments) {
    const std::string songPath = songFor(instrument);
    const std::string wav = folder + "/longest.wav";
    const Run ours = medianOf3([&] { return audio(songPath, wav); });
    Run theirs;
    if (yardstick) {
      const std::string each = folder + "/each.mid";
      timeRender({songPath, "-o", each, "--patterns", bankPath});
      theirs = fluidsynth(each, folder + "/yardstick.wav");
    }
    song::Song each = s;
    each.settings.instrument = static_cast<int16_t>(instrument);
    const render::OfflineRenderStats stats = statsOf(each, bank, font);
    std::printf(
        "| %d %s | %.0fx | %.1f s | %.1f MB | %.0fx | %.1f s | %.1fx | %ju / %ju | %.1f MB |\n",
        instrument, song::kInstrumentNames[static_cast<size_t>(instrument)].data(),
        songSeconds / ours.seconds, ours.cpuSeconds, ours.peakRssMb,
        theirs.seconds > 0 ? songSeconds / theirs.seconds : 0.0, theirs.cpuSeconds,
        theirs.seconds / ours.seconds, static_cast<uintmax_t>(stats.notes - stats.direct),
        static_cast<uintmax_t>(stats.direct),
        static_cast<double>(stats.peakNoteMemory) / (1 << 20));
    std::fflush(stdout);
  }

  if (argc > 3 && std::string(argv[3]) == "rows") {
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
  }
  std::printf(
      "\nformats, instrument %d, the median of three runs:\n\n"
      "| file | time | real time | CPU | peak RSS | size |\n",
      instruments.front());
  std::printf("|---|---|---|---|---|---|\n");
  for (const char* name :
       {"longest.wav", "longest.flac", "longest.mp3", "longest.ogg", "longest.opus"}) {
    const std::string out = folder + "/" + name;
    const Run r = medianOf3([&] { return audio(piano, out); });
    std::printf("| %s | %.2f s | %.0fx | %.1f s | %.1f MB | %.1f MB |\n", name, r.seconds,
                songSeconds / r.seconds, r.cpuSeconds, r.peakRssMb,
                static_cast<double>(fs::file_size(out)) / 1e6);
    std::fflush(stdout);
  }

  if (yardstick) {
    const std::string out = folder + "/yardstick.wav";
    const Run r = fluidsynth(mid, out);
    std::printf("| fluidsynth -F on the .mid | %.2f s | %.0fx | %.1f s | %.1f MB | %.1f MB |\n",
                r.seconds, songSeconds / r.seconds, r.cpuSeconds, r.peakRssMb,
                static_cast<double>(fs::file_size(out)) / 1e6);
  }

  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
