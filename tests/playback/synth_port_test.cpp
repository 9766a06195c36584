#include "playback/midi/synth_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_soundfont.h"

namespace kov::midi {
namespace {

// Root mean square of `seconds` of the synth's output.
double renderRms(SynthPort& synth, double seconds) {
  const int frames = static_cast<int>(seconds * synth.sampleRate());
  std::vector<int16_t> buf(static_cast<size_t>(frames) * 2);
  synth.renderFrames(frames, buf.data());
  double sum = 0;
  for (int16_t s : buf) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(buf.size()));
}

class SynthRender : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string font = test::testSoundfont();
    if (font.empty()) {
      GTEST_SKIP() << "no General MIDI soundfont installed (apt-get install timgm6mb-soundfont)";
    }
    OpenError error;
    synth_ = SynthPort::open(SynthOptions{.soundfont = font, .audioDevice = false}, error);
    ASSERT_TRUE(synth_) << error.code << ": " << error.detail;
    ASSERT_FALSE(synth_->hasAudioDevice());
  }
  std::unique_ptr<SynthPort> synth_;
};

TEST_F(SynthRender, StruckChordSoundsAndDecaysAfterItsNoteOffs) {
  SynthPort& s = *synth_;
  s.send(shortMessage(0xC0, 0));
  EXPECT_LT(renderRms(s, 0.1), 1.0);  // nothing struck yet

  for (uint8_t n : {60, 64, 67}) s.send(shortMessage(0x90, n, 100));
  const double sounding = renderRms(s, 0.3);
  EXPECT_GT(sounding, 100.0);  // silence measures under 1

  // The player's release: Note Offs with velocity 0, missing notes included.
  for (uint8_t n : {60, 64, 67, 0, 0, 0, 0, 0}) s.send(shortMessage(0x80, n, 0));
  renderRms(s, 2.0);
  const double after = renderRms(s, 0.2);
  EXPECT_LT(after, sounding / 20) << "sounding " << sounding << ", after release " << after;
}

TEST_F(SynthRender, HeldChordKeepsSoundingWithoutNoteOffs) {
  SynthPort& s = *synth_;
  s.send(shortMessage(0xC0, 19));  // a sustained organ
  for (uint8_t n : {60, 64, 67}) s.send(shortMessage(0x90, n, 100));
  const double first = renderRms(s, 0.3);
  renderRms(s, 1.0);
  const double later = renderRms(s, 0.3);
  EXPECT_GT(first, 100.0);
  EXPECT_GT(later, first / 4);
}

TEST_F(SynthRender, CountClickSoundsOnThePercussionChannel) {
  SynthPort& s = *synth_;
  s.send(0x1C9);
  s.send(0x5F2599);
  EXPECT_GT(renderRms(s, 0.1), 50.0);
  renderRms(s, 2.0);
  EXPECT_LT(renderRms(s, 0.1), 30.0);  // a side stick dies away by itself
}

TEST_F(SynthRender, NoteOnWithVelocityZeroReleases) {
  SynthPort& s = *synth_;
  s.send(shortMessage(0xC0, 0));
  s.send(shortMessage(0x90, 60, 100));
  const double sounding = renderRms(s, 0.3);
  s.send(shortMessage(0x90, 60, 0));
  renderRms(s, 2.0);
  EXPECT_LT(renderRms(s, 0.2), sounding / 20);
}

}  // namespace
}  // namespace kov::midi
