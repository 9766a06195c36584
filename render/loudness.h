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

// A lossy coder puts the decoded file's peaks above those it was given (up
// to 0.33 dB on the example songs at the default quality): a lossy export
// aims this much under its ceiling, so that the decoded file meets it.
inline constexpr double kLossyHeadroomDb = 0.6;

// The gain of an export and what it gives.
struct LevelPlan {
  double gain = 1;
  double loudnessLufs = 0;     // the integrated loudness the gain gives
  bool heldByCeiling = false;  // the target would pass the true-peak ceiling
  double peak = 0;             // the sample peak measured, linear
};

// The loudness an export is brought to: `targetLufs`, or lower where the
// true peak would pass -1 dBTP (a lossy file aiming kLossyHeadroomDb
// lower still); heldByCeiling when that leaves it more than 0.05 LU short.
LevelPlan normalisedLevel(const Loudness& measured, double targetLufs, bool lossy);
// At the synthesizer's own level a song's sample peak is kept within
// -6..-1 dBFS, live and in a PCM export; a lossy export's window ends
// kLossyHeadroomDb lower, so that the decoded file keeps within it too.
inline constexpr double kSongPeakLowDbfs = -6;
inline constexpr double kSongPeakHighDbfs = -1;
// A song outside the window is brought this far inside its nearer end, so
// that live play, whose notes fall a few frames otherwise, stays inside too.
inline constexpr double kSongPeakMarginDb = 0.3;
// A sparse, soft song is raised by this at the most, not to the window
// whatever it takes.
inline constexpr double kSongRaiseMostDb = 12;
// The level of a song at the synthesizer's own level: one whose sample peak
// lies in the window keeps it, one outside is raised or lowered by the least
// that brings the peak kSongPeakMarginDb inside. Silence keeps its level.
LevelPlan songLevel(double samplePeak, bool lossy);

}  // namespace kov::render
