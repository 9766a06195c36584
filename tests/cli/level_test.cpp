// The level of the built-in synthesizer on each Debian General MIDI
// soundfont, measured from the soundfont itself and set for each song from
// its own peak: the example songs peak within -6..-1 dBFS on every
// instrument of the list, live and exported, and live play sounds at the
// level of the export. One test for each soundfont, instrument and song, so
// that they run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cli/offline_render.h"
#include "cli/song_peak.h"
#include "cli_fixtures.h"
#include "playback/midi/synth_port.h"
#include "render/loudness.h"
#include "render/offline_synth.h"
#include "song/song_file.h"

namespace kov::cli {
namespace {

constexpr int kInstruments = 31;
constexpr const char* kSoundfonts[] = {"TimGM6mb", "FluidR3_GM"};

double dbfs(double peak) {
  return 20.0 * std::log10(std::max(peak, 1e-9));
}

class Level : public ::testing::TestWithParam<std::tuple<const char*, int, const char*>> {
 protected:
  void SetUp() override {
    font_ = std::string("/usr/share/sounds/sf2/") + std::get<0>(GetParam()) + ".sf2";
    if (!test::fs::is_regular_file(font_)) GTEST_SKIP() << font_ << " is not installed";
    ASSERT_TRUE(patterns::LoadPatternBank(bank_, list_, test::factoryBank()).ok());
    name_ = std::get<2>(GetParam());
    ASSERT_TRUE(song::LoadSong(
                    song_, std::string(KOV_SOURCE_DIR) + "/data/examples/" + name_ + ".kov", &list_)
                    .ok());
    // One chorus: the intro, the body and the ending hold every chord the
    // song strikes; further choruses only repeat them.
    song_.settings.choruses = 1;
    song_.settings.instrument = static_cast<int16_t>(std::get<1>(GetParam()));
  }

  // The loudest sample of the song played live at `songGain`: the
  // synthesizer the live port drives, sounded tick by tick as the live loop
  // sends it, 16-bit.
  // A port of its own for each song: the chorus sweeps from the port's
  // first frame, as in the export from the song's, so the two compare (on a
  // port that has played before, a chorused instrument's peak moves by up
  // to 1 dB with where the sweep stands).
  double livePeak(const song::Song& s, double songGain) {
    midi::OpenError error;
    auto port = midi::SynthPort::open({.soundfont = font_, .audioDevice = false}, error);
    EXPECT_TRUE(port) << error.detail;
    if (!port) return 0;
    midi::SynthPort& live = *port;
    live.setSongGain(songGain);
    TickTimeline timeline(kWavSampleRate);
    TickRate last;
    std::vector<int16_t> block;
    uint64_t rendered = 0;
    int peak = 0;
    auto renderTo = [&](uint64_t frame) {
      block.resize(2 * (frame - rendered));
      live.renderFrames(static_cast<int>(frame - rendered), block.data());
      for (int16_t x : block) peak = std::max(peak, std::abs(static_cast<int>(x)));
      rendered = frame;
    };
    const auto ticks = performOffline(s, bank_, {}, live, [&](int tick, const TickRate& rate) {
      renderTo(timeline.firstFrame(static_cast<uint64_t>(tick), rate));
      last = rate;
    });
    EXPECT_TRUE(ticks);
    if (!ticks) return 0;
    renderTo(timeline.firstFrame(static_cast<uint64_t>(*ticks), last) +
             kReleaseTailSeconds * kWavSampleRate);
    EXPECT_LT(peak, 32767) << "clipped";
    return peak / 32768.0;
  }

  std::string font_;
  patterns::PatternBank bank_;
  std::vector<int> list_;
  std::string name_;
  song::Song song_;
};

TEST_P(Level, ExamplePeaksStayInTheMinusSixToMinusOneWindowLiveAsExported) {
  midi::OpenError error;
  auto synth = render::OfflineSynth::open({.soundfont = font_}, error);
  ASSERT_TRUE(synth) << error.detail;
  // One render measures the song, as the window does before it plays it
  // and the export before it writes it; both then take the same level.
  const std::optional<double> own = performancePeak(song_, bank_, *synth);
  ASSERT_TRUE(own);
  const double gain = render::songLevel(*own, false).gain;
  const double exported = dbfs(*own * gain);
  const double live = dbfs(livePeak(song_, gain));
  std::printf("%s %d %s: own %.2f dBFS, export %.2f dBFS, live %.2f dBFS\n",
              std::get<0>(GetParam()), song_.settings.instrument, name_.c_str(), dbfs(*own),
              exported, live);
  for (const double peak : {exported, live}) {
    EXPECT_GE(peak, render::kSongPeakLowDbfs);
    EXPECT_LE(peak, render::kSongPeakHighDbfs);
  }
  EXPECT_NEAR(live, exported, 0.2);
}

constexpr const char* kExamples[] = {"blues_in_f", "jazz_aaba", "pop_on_chords", "two_five_one",
                                     "waltz_in_c"};

INSTANTIATE_TEST_SUITE_P(Soundfonts, Level,
                         ::testing::Combine(::testing::ValuesIn(kSoundfonts),
                                            ::testing::Range(0, kInstruments),
                                            ::testing::ValuesIn(kExamples)),
                         [](const ::testing::TestParamInfo<Level::ParamType>& info) {
                           return std::string(std::get<0>(info.param)) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "_" +
                                  std::get<2>(info.param);
                         });

}  // namespace
}  // namespace kov::cli
