// The level of the built-in synthesizer: the example songs peak between -6
// and -1 dBFS on every instrument of the list, without clipping, and live
// play sounds at the level of the export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/offline_render.h"
#include "cli_fixtures.h"
#include "playback/midi/synth_port.h"
#include "render/offline_synth.h"
#include "song/song_file.h"

namespace kov::cli {
namespace {

constexpr int kInstruments = 31;

double dbfs(double peak) {
  return 20.0 * std::log10(std::max(peak, 1e-9));
}

class Level : public ::testing::Test {
 protected:
  void SetUp() override {
    // The levels are set for the soundfont the set-up installs.
    font_ = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!test::fs::is_regular_file(font_))
      GTEST_SKIP() << "the levels are set for TimGM6mb (apt-get install timgm6mb-soundfont)";
    ASSERT_TRUE(patterns::LoadPatternBank(bank_, list_, test::factoryBank()).ok());
    for (const auto& e :
         test::fs::directory_iterator(std::string(KOV_SOURCE_DIR) + "/data/examples")) {
      if (e.path().extension() != ".kov") continue;
      song::Song s;
      ASSERT_TRUE(song::LoadSong(s, e.path().string(), &list_).ok()) << e.path();
      // One chorus: the intro, the body and the ending hold every chord the
      // song strikes; further choruses only repeat them.
      s.settings.choruses = 1;
      songs_.push_back({e.path().filename().string(), s});
    }
    ASSERT_FALSE(songs_.empty());
  }

  // The loudest sample of the export, full scale 1.
  double exportPeak(render::OfflineSynth& synth, const song::Song& s) {
    double peak = 0;
    renderAudio(s, bank_, synth, [&](std::span<const float> f) {
      for (float x : f) peak = std::max(peak, static_cast<double>(std::abs(x)));
    });
    return peak;
  }

  std::string font_;
  patterns::PatternBank bank_;
  std::vector<int> list_;
  std::vector<std::pair<std::string, song::Song>> songs_;
};

// One test for each instrument of the list, so that they run side by side.
class EveryInstrument : public Level, public ::testing::WithParamInterface<int> {};

TEST_P(EveryInstrument, ExamplesPeakBetweenMinusSixAndMinusOneDbfs) {
  const int instrument = GetParam();
  midi::OpenError error;
  auto synth = render::OfflineSynth::open({.soundfont = font_}, error);
  ASSERT_TRUE(synth) << error.detail;
  for (auto& [name, s] : songs_) {
    s.settings.instrument = static_cast<int16_t>(instrument);
    const double peak = dbfs(exportPeak(*synth, s));
    EXPECT_GE(peak, -6.0) << name << " on instrument " << instrument;
    EXPECT_LE(peak, -1.0) << name << " on instrument " << instrument;
  }
}

INSTANTIATE_TEST_SUITE_P(Level, EveryInstrument, ::testing::Range(0, kInstruments));

TEST_F(Level, LivePlayPeaksAsTheExportDoes) {
  // The quietest, a middle and the loudest instrument before levelling.
  for (int instrument : {8, 0, 27}) {
    song::Song s = songs_.front().second;
    s.settings.instrument = static_cast<int16_t>(instrument);

    midi::OpenError error;
    auto live = midi::SynthPort::open({.soundfont = font_, .audioDevice = false}, error);
    ASSERT_TRUE(live) << error.detail;
    TickTimeline timeline(kWavSampleRate);
    TickRate last;
    std::vector<int16_t> block;
    uint64_t rendered = 0;
    int livePeak = 0;
    auto renderTo = [&](uint64_t frame) {
      block.resize(2 * (frame - rendered));
      live->renderFrames(static_cast<int>(frame - rendered), block.data());
      for (int16_t x : block) livePeak = std::max(livePeak, std::abs(static_cast<int>(x)));
      rendered = frame;
    };
    // The same performance, sounded tick by tick as the live loop sends it.
    const auto ticks = performOffline(s, bank_, {}, *live, [&](int tick, const TickRate& rate) {
      renderTo(timeline.firstFrame(static_cast<uint64_t>(tick), rate));
      last = rate;
    });
    ASSERT_TRUE(ticks);
    renderTo(timeline.firstFrame(static_cast<uint64_t>(*ticks), last) +
             kReleaseTailSeconds * kWavSampleRate);
    EXPECT_LT(livePeak, 32767) << "clipped, instrument " << instrument;

    auto synth = render::OfflineSynth::open({.soundfont = font_}, error);
    ASSERT_TRUE(synth) << error.detail;
    const double exported = dbfs(exportPeak(*synth, s));
    EXPECT_NEAR(dbfs(livePeak / 32768.0), exported, 0.5) << "instrument " << instrument;
  }
}

}  // namespace
}  // namespace kov::cli
