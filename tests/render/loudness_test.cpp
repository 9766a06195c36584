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

// The true peak measured piece by piece on several threads is the one a
// single libebur128 state reads from the whole audio, also where the
// highest peak falls between two samples on either side of a piece's start.
TEST(Loudness, TruePeakOnSeveralThreadsIsTheOneOfOneState) {
  constexpr int kRate = 44100;
  constexpr size_t kPiece = 4096;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
  std::vector<float> s(2 * 40 * kPiece);
  for (float& v : s) v = noise(random);
  // Between the last sample of piece 13 and the first of piece 14 on the
  // left, of piece 22 and 23 on the right: the filter needs the samples
  // before the piece to oversample there.
  const float burst[] = {-0.3f, 0.5f, -0.6f, 0.8f, 0.8f, -0.6f, 0.5f, -0.3f};
  for (const auto& [piece, channel] : {std::pair<size_t, size_t>{14, 0}, {23, 1}}) {
    const size_t first = piece * kPiece - 4;  // frames
    for (size_t i = 0; i < 8; ++i) s[2 * (first + i) + channel] = burst[i];
  }
  ebur128_state* one = ebur128_init(2, kRate, EBUR128_MODE_TRUE_PEAK);
  ASSERT_NE(one, nullptr);
  ebur128_add_frames_float(one, s.data(), s.size() / 2);
  double expected = 0;
  for (unsigned c = 0; c < 2; ++c) {
    double peak = 0;
    ebur128_true_peak(one, c, &peak);
    expected = std::max(expected, peak);
  }
  ebur128_destroy(&one);
  ASSERT_GT(expected, 0.8);

  for (const size_t threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    LoudnessMeter meter(kRate, threads);
    ASSERT_TRUE(meter.ok());
    for (size_t at = 0; at < s.size(); at += 2 * kPiece) meter.add({s.data() + at, 2 * kPiece});
    EXPECT_EQ(meter.result().truePeak, expected);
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

}  // namespace
}  // namespace kov::render
