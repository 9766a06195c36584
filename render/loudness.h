#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace kov::render {

inline constexpr double kDefaultLoudnessLufs = -16;
// The highest true peak a normalised export may reach.
inline constexpr double kTruePeakCeilingDbtp = -1;

struct Loudness {
  double integratedLufs = 0;  // -infinity for silence
  double truePeak = 0;        // linear, the louder channel's
};

// Integrated loudness and true peak of interleaved stereo audio, measured
// with libebur128 as the audio goes by, on threads beside the caller's:
// the true peak on `peakThreads` of them (0: as many as Jobs{} gives),
// the same figure on any number.
class LoudnessMeter {
 public:
  explicit LoudnessMeter(int sampleRate, size_t peakThreads = 0);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  // False when libebur128 could not be set up (out of memory).
  bool ok() const;
  void add(std::span<const float> interleaved);
  // Once everything has been added.
  Loudness result() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The one gain that brings `measured` to `targetLufs`, lowered where the
// true peak would pass the ceiling. Silence keeps its level.
double normalisingGain(const Loudness& measured, double targetLufs,
                       double ceilingDbtp = kTruePeakCeilingDbtp);

}  // namespace kov::render
