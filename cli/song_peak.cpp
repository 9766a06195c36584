#include "cli/song_peak.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "cli/offline_render.h"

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

}  // namespace kov::cli
