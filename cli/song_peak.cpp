#include "cli/song_peak.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "cli/offline_render.h"
#include "render/loudness.h"
#include "render/offline_synth.h"

namespace kov::cli {

std::optional<double> performancePeak(const song::Song& song, const patterns::PatternBank& bank,
                                      render::OfflineSynth& synth,
                                      const playback::PerformanceOptions& options,
                                      const std::array<bool, midi::kParts>& muted) {
  float peak = 0;
  const auto frames = renderAudio(
      song, bank, synth,
      [&peak](std::span<const float> audio) {
        for (float x : audio) peak = std::max(peak, std::fabs(x));
      },
      options, muted);
  if (!frames) return std::nullopt;
  return peak;
}

void limitForMeasuring(song::Song& song, playback::PerformanceOptions& options) {
  const bool keysMove = options.keyStepSemitones != 0 || options.randomKeys;
  const int most = keysMove ? kMeasuredKeys : kMeasuredChoruses;
  song.settings.choruses = static_cast<int16_t>(std::min<int>(song.settings.choruses, most));
  if (options.loops()) {
    options.loopTimes = options.loopTimes > 0 ? std::min(options.loopTimes, most) : most;
  }
}

// Beside live play, which it must not crowd out: two threads.
constexpr unsigned kMeasuringJobs = 2;

LiveSongLevel::LiveSongLevel() = default;
LiveSongLevel::~LiveSongLevel() = default;

double LiveSongLevel::gain(song::Song song, const patterns::PatternBank& bank,
                           playback::PerformanceOptions options,
                           const std::array<bool, midi::kParts>& muted,
                           const std::string& soundfont, const std::atomic<bool>* stop) {
  if (!synth_ || synth_->soundfont() != soundfont) {
    synth_.reset();
    midi::OpenError error;
    synth_ = render::OfflineSynth::open({.soundfont = soundfont, .jobs = kMeasuringJobs}, error);
    if (!synth_) return 1;
  }
  limitForMeasuring(song, options);
  synth_->setStop(stop);
  const std::optional<double> peak = performancePeak(song, bank, *synth_, options, muted);
  synth_->setStop(nullptr);
  return peak ? render::songLevel(*peak, false).gain : 1;
}

}  // namespace kov::cli
