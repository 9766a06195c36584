#include "render/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
