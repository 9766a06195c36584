#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "patterns/pattern_bank.h"
#include "playback/midi/midi_out_port.h"
#include "playback/transport.h"
#include "song/song.h"

namespace kov::render {
class OfflineSynth;
}

namespace kov::cli {

// The loudest sample, full scale 1, of the performance as renderAudio()
// renders it on `synth`: what an export at the synthesizer's own level
// holds before its level is set. nullopt when the play range holds no chord.
std::optional<double> performancePeak(const song::Song& song, const patterns::PatternBank& bank,
                                      render::OfflineSynth& synth,
                                      const playback::PerformanceOptions& options = {},
                                      const std::array<bool, midi::kParts>& muted = {});

// The choruses (or loop passes) a song's level is measured over before it
// plays live: a chorus repeats the peaks of the one before, so two hold
// them all (the turn into the next chorus, and the ending), twelve where
// the key moves each chorus (every key once); an endless loop as many.
inline constexpr int kMeasuredChoruses = 2;
inline constexpr int kMeasuredKeys = 12;
void limitForMeasuring(song::Song& song, playback::PerformanceOptions& options);

// The level live play gives a song on the built-in synthesizer: the gain
// that brings the peak the song's export would have (over the choruses
// limitForMeasuring leaves) into the window of render::songLevel, as a
// PCM export's. It keeps the offline synthesizer of the soundfont last asked
// for. One call at a time.
class LiveSongLevel {
 public:
  LiveSongLevel();
  ~LiveSongLevel();
  LiveSongLevel(const LiveSongLevel&) = delete;
  LiveSongLevel& operator=(const LiveSongLevel&) = delete;

  // 1 when the soundfont does not load or the play range holds no chord.
  // Once `stop` is set the render ends soon, and the figure means nothing.
  double gain(song::Song song, const patterns::PatternBank& bank,
              playback::PerformanceOptions options, const std::array<bool, midi::kParts>& muted,
              const std::string& soundfont, const std::atomic<bool>* stop = nullptr);

 private:
  std::unique_ptr<render::OfflineSynth> synth_;
};

}  // namespace kov::cli
