#include "render/loudness.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace kov::render {
namespace {

double db(double linear) {
  return 20 * std::log10(linear);
}

TEST(Loudness, MeasuresTheReferenceSineAtItsLevel) {
  // A 1 kHz sine at -23 dBFS in both channels reads -23 LUFS, and its true
  // peak is its amplitude.
  constexpr int kRate = 48000;
  const double amplitude = std::pow(10.0, -23.0 / 20);
  std::vector<float> s(2 * 10 * kRate);
  for (size_t i = 0; i < s.size() / 2; ++i) {
    const auto v = static_cast<float>(amplitude * std::sin(2 * M_PI * 1000.0 * i / kRate));
    s[2 * i] = s[2 * i + 1] = v;
  }
  LoudnessMeter meter(kRate);
  ASSERT_TRUE(meter.ok());
  for (size_t at = 0; at < s.size(); at += 2 * 4096) {
    meter.add({s.data() + at, std::min<size_t>(2 * 4096, s.size() - at)});
  }
  const Loudness l = meter.result();
  EXPECT_NEAR(l.integratedLufs, -23.0, 0.1);
  EXPECT_NEAR(db(l.truePeak), -23.0, 0.1);

  // Silence has no loudness.
  LoudnessMeter quiet(kRate);
  const std::vector<float> zeros(2 * kRate, 0.0f);
  quiet.add(zeros);
  EXPECT_FALSE(std::isfinite(quiet.result().integratedLufs));
}

// What a single libebur128 state reads from the whole audio.
double oneStateTruePeak(int rate, const std::vector<float>& s) {
  ebur128_state* one = ebur128_init(2, static_cast<unsigned long>(rate), EBUR128_MODE_TRUE_PEAK);
  if (!one) return -1;
  ebur128_add_frames_float(one, s.data(), s.size() / 2);
  double expected = 0;
  for (unsigned c = 0; c < 2; ++c) {
    double peak = 0;
    ebur128_true_peak(one, c, &peak);
    expected = std::max(expected, peak);
  }
  ebur128_destroy(&one);
  return expected;
}

// The true peak measured piece by piece on several threads, and only where
// it could be the highest, is the one a single libebur128 state reads from
// the whole audio: also where the highest peak falls between two samples on
// either side of a piece's start or after the piece of the sample that
// makes it, and where it comes after a louder sample, from samples that all
// stay under that one.
TEST(Loudness, TruePeakOnSeveralThreadsIsTheOneOfOneState) {
  constexpr int kRate = 44100;
  constexpr size_t kPiece = 4096;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
  std::vector<float> s(2 * 40 * kPiece);
  for (float& v : s) v = noise(random);
  std::vector<float> later = s, edge = s;
  // Across the starts of piece 16 on the left and 24 on the right, where
  // the meter also hands on what it has gathered (every 32768 frames): the
  // filter needs the samples before the piece to oversample there.
  const float burst[] = {-0.3f, 0.5f, -0.6f, 0.8f, 0.8f, -0.6f, 0.5f, -0.3f};
  for (const auto& [piece, channel] : {std::pair<size_t, size_t>{16, 0}, {24, 1}}) {
    const size_t first = piece * kPiece - 4;  // frames
    for (size_t i = 0; i < 8; ++i) s[2 * (first + i) + channel] = burst[i];
  }
  // One sample of 0.8, then a quarter of the rate sampled half-way between
  // its peaks: samples of 0.92 * 0.71 = 0.65, under the first one, for a
  // true peak over it.
  later[2 * 10 * kPiece] = 0.8f;
  for (size_t i = 0; i < 1000; ++i) {
    later[2 * (30 * kPiece + 100 + i)] =
        static_cast<float>(0.92 * std::sin(M_PI / 2 * static_cast<double>(i) + M_PI / 4));
  }
  // Over quieter noise, the burst as a piece ends: the filter's response to
  // it peaks in the next piece, whose own samples are quiet.
  for (float& v : edge) v *= 0.1f;
  for (size_t i = 0; i < 8; ++i) edge[2 * (8 * kPiece - 8 + i)] = burst[i];
  for (const auto& [name, audio] :
       {std::pair{"bursts", &s}, std::pair{"later", &later}, std::pair{"edge", &edge}}) {
    SCOPED_TRACE(name);
    const double expected = oneStateTruePeak(kRate, *audio);
    ASSERT_GT(expected, 0.8);  // over the loudest sample
    for (const size_t threads : {1u, 3u}) {
      SCOPED_TRACE(threads);
      LoudnessMeter meter(kRate, threads);
      ASSERT_TRUE(meter.ok());
      for (size_t at = 0; at < audio->size(); at += 2 * kPiece) {
        meter.add({audio->data() + at, 2 * kPiece});
      }
      EXPECT_EQ(meter.result().truePeak, expected);
    }
  }
}

TEST(Loudness, OneGainToTheTargetLoweredToKeepTheTruePeakUnderTheCeiling) {
  struct Case {
    double lufs, truePeakDb, target, gainDb;
  };
  const Case cases[] = {
      {-30, -20, -16, 14},    // raised to the target, the peak stays at -6
      {-30, -10, -16, 9},     // raised until the peak meets -1 dBTP
      {-10, -2, -16, -6},     // lowered to the target
      {-16, 0.5, -16, -1.5},  // on target, but the peak passes the ceiling
      {-40, -30, -23, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lufs);
    const double gain = normalisingGain({c.lufs, std::pow(10.0, c.truePeakDb / 20)}, c.target);
    EXPECT_NEAR(db(gain), c.gainDb, 1e-9);
  }
  EXPECT_EQ(normalisingGain({-std::numeric_limits<double>::infinity(), 0}, -16), 1.0);
}

// A song at the synthesizer's own level: inside -6..-1 dBFS it keeps its
// level; outside it is moved 0.3 dB inside the nearer end, raised by 12 dB
// at the most; a lossy file's window ends at -1.6.
TEST(Loudness, ASongsOwnLevelComesIntoTheWindowByTheLeastChange) {
  struct Case {
    double peakDbfs;  // measured
    bool lossy;
    double afterDbfs;  // the peak at the gain given
  };
  const Case cases[] = {
      {3.0, false, -1.3},     // a dense song past full scale
      {-0.5, false, -1.3},    // just over the window
      {-1.0, false, -1.0},    // at its top: kept
      {-3.5, false, -3.5},    // inside
      {-6.0, false, -6.0},    // at its foot: kept
      {-6.5, false, -5.7},    // just under
      {-17.7, false, -5.7},   // as far under as a raise reaches
      {-30.0, false, -18.0},  // a sparse, soft song: 12 dB up and no more
      {-1.2, true, -1.9},     // lossy: over its window
      {-2.0, true, -2.0},     // lossy: inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peakDbfs);
    const double peak = std::pow(10.0, c.peakDbfs / 20);
    const LevelPlan plan = songLevel(peak, c.lossy);
    EXPECT_NEAR(db(peak * plan.gain), c.afterDbfs, 1e-9);
    EXPECT_EQ(plan.peak, peak);
  }
  EXPECT_EQ(songLevel(0, false).gain, 1.0);  // silence
}

}  // namespace
}  // namespace kov::render
