// How far the segmented WAV export strays from the one-synth render: both
// render a song (the benchmark's longest song, or fewer choruses of it) and
// the difference is measured over the whole file and around every seam
// between segments, with the time each took and the peak memory.
//
//   render_seams [choruses=N] [instrument=P] [segment=SECONDS] [settle=SECONDS]
//                [align=FRAMES] [threads=N] [soundfont=FILE] [compare=0]
//
// compare=0 renders only the segments, keeping no audio, for the time and
// the peak memory of the segmented render alone.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/render_segments.h"
#include "bench/render_song.h"
#include "cli/offline_render.h"
#include "patterns/pattern_file.h"
#include "platform/text_file.h"
#include "playback/midi/synth_port.h"

namespace {

using namespace kov;
using Steady = std::chrono::steady_clock;

double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double dbfs(double rms) {
  return rms > 0 ? 20.0 * std::log10(rms / 32768.0) : -999.0;
}

struct Difference {
  int peak = 0;
  double diffSquares = 0;
  double signalSquares = 0;
  size_t samples = 0;
  double diffRms() const {
    return samples ? std::sqrt(diffSquares / static_cast<double>(samples)) : 0;
  }
  double signalRms() const {
    return samples ? std::sqrt(signalSquares / static_cast<double>(samples)) : 0;
  }
};

// Frames [from, to) of two interleaved stereo renders.
Difference compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t from,
                   size_t to) {
  Difference d;
  to = std::min({to, a.size() / 2, b.size() / 2});
  for (size_t i = 2 * from; i < 2 * to; ++i) {
    const int diff = a[i] - b[i];
    d.peak = std::max(d.peak, std::abs(diff));
    d.diffSquares += static_cast<double>(diff) * diff;
    d.signalSquares += static_cast<double>(a[i]) * a[i];
    ++d.samples;
  }
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  double segmentSeconds = 10, settleSeconds = 4;
  uint64_t align = bench::SegmentLayout{}.alignFrames;
  int choruses = 6, instrument = 0, threads = 0;
  bool compareRenders = true;
  std::string font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    const std::string key = arg.substr(0, eq),
                      value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    if (key == "choruses")
      choruses = std::atoi(value.c_str());
    else if (key == "instrument")
      instrument = std::atoi(value.c_str());
    else if (key == "segment")
      segmentSeconds = std::atof(value.c_str());
    else if (key == "settle")
      settleSeconds = std::atof(value.c_str());
    else if (key == "align")
      align = std::strtoull(value.c_str(), nullptr, 10);
    else if (key == "threads")
      threads = std::atoi(value.c_str());
    else if (key == "soundfont")
      font = value;
    else if (key == "compare")
      compareRenders = value != "0";
    else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }

  song::Song s = bench::longestSong();
  s.settings.choruses = static_cast<int16_t>(choruses);
  s.settings.instrument = static_cast<int16_t>(instrument);
  patterns::PatternBank bank;
  std::string bytes;
  int slots = 0;
  const std::string bankPath = std::string(KOV_SOURCE_DIR) + "/data/rhythmp";
  if (platform::readWholeFile(bankPath, bytes) != 0 ||
      patterns::readPatternBank(bytes, bank, slots) != 0) {
    std::fprintf(stderr, "cannot read %s\n", bankPath.c_str());
    return 1;
  }

  const midi::SynthOptions options{.soundfont = font, .audioDevice = false, .sampleRate = 44100};
  midi::OpenError error;
  auto synth = midi::SynthPort::open(options, error);
  if (!synth) {
    std::fprintf(stderr, "%s\n", error.detail.c_str());
    return 1;
  }

  std::vector<int16_t> serial, segmented;
  auto t0 = Steady::now();
  if (compareRenders) {
    cli::renderAudio(s, bank, *synth, [&](std::span<const int16_t> f) {
      serial.insert(serial.end(), f.begin(), f.end());
    });
  }
  const double serialTime = std::chrono::duration<double>(Steady::now() - t0).count();
  synth.reset();

  bench::SegmentLayout layout;
  layout.segmentFrames = static_cast<uint64_t>(segmentSeconds * 44100);
  layout.settleFrames = static_cast<uint64_t>(settleSeconds * 44100);
  layout.alignFrames = align;
  layout.threads = threads;
  segmented.reserve(serial.size());
  uint64_t segmentedFrames = 0;
  t0 = Steady::now();
  bench::renderAudioInSegments(
      s, bank,
      [&] {
        midi::OpenError e;
        return midi::SynthPort::open(options, e);
      },
      44100,
      [&](std::span<const int16_t> f) {
        segmentedFrames += f.size() / 2;
        if (compareRenders) segmented.insert(segmented.end(), f.begin(), f.end());
      },
      layout);
  const double segmentedTime = std::chrono::duration<double>(Steady::now() - t0).count();
  if (!compareRenders) {
    const double seconds = static_cast<double>(segmentedFrames) / 44100;
    std::printf("%.1f s of audio in %zu-s segments: %.2f s = %.0fx real time; peak RSS %.1f MB\n",
                seconds, static_cast<size_t>(segmentSeconds), segmentedTime,
                seconds / segmentedTime, peakRssMb());
    return 0;
  }

  const double audio = static_cast<double>(serial.size()) / 2 / 44100;
  std::printf("%.1f s of audio; serial %.2f s = %.0fx, segmented %.2f s = %.0fx; frames %s\n",
              audio, serialTime, audio / serialTime, segmentedTime, audio / segmentedTime,
              serial.size() == segmented.size() ? "equal" : "DIFFER");
  const size_t frames = serial.size() / 2;
  const Difference whole = compare(serial, segmented, 0, frames);
  std::printf(
      "whole file: peak |diff| %d, diff RMS %.1f dBFS, signal RMS %.1f dBFS, ratio %.1f dB\n",
      whole.peak, dbfs(whole.diffRms()), dbfs(whole.signalRms()),
      dbfs(whole.diffRms()) - dbfs(whole.signalRms()));

  // The first second after each seam, where a synth that starts out of step
  // would show most; and 64 frames either side, where a click would be.
  const size_t step = layout.segmentFrames;
  double worstRms = 0;
  int worstPeak = 0, worstClick = 0;
  size_t worstAt = 0, seams = 0, identical = 0;
  for (size_t seam = step; seam < frames; seam += step, ++seams) {
    const Difference d = compare(serial, segmented, seam, seam + 44100);
    const Difference click = compare(serial, segmented, seam - 64, seam + 64);
    if (d.peak == 0) ++identical;
    if (d.diffRms() > worstRms) worstRms = d.diffRms(), worstAt = seam;
    worstPeak = std::max(worstPeak, d.peak);
    worstClick = std::max(worstClick, click.peak);
  }
  std::printf(
      "%zu seams (%zu bit-identical): worst 1 s after a seam diff RMS %.1f dBFS (at %.1f s), "
      "peak |diff| %d; within 64 frames of a seam peak |diff| %d\n",
      seams, identical, dbfs(worstRms), static_cast<double>(worstAt) / 44100, worstPeak,
      worstClick);
  if (std::getenv("RENDER_SEAMS_PROFILE")) {  // the difference second by second
    for (size_t f = 0; f + 44100 <= frames; f += 44100) {
      const Difference d = compare(serial, segmented, f, f + 44100);
      std::printf("%5.0f s: %.1f dBFS (signal %.1f) peak %d\n", static_cast<double>(f) / 44100,
                  dbfs(d.diffRms()), dbfs(d.signalRms()), d.peak);
    }
  }
  std::printf("peak RSS %.1f MB (both renders held in memory)\n", peakRssMb());
  return 0;
}
