#include "playback/note_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "playback_fixtures.h"
#include "recording_port.h"

namespace kov::playback {
namespace {

using test::noteOff;
using test::noteOn;

std::vector<uint32_t> offs(const VoicedChord& c) {
  std::vector<uint32_t> w;
  for (uint8_t n : c) w.push_back(noteOff(n));
  return w;
}

std::vector<uint32_t> join(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(NoteOutput, StrikeReleasesThenStrikesTheSoundedNotesInFieldOrder) {
  test::RecordingPort port;
  NoteOutput out(port);
  BarTicks bar{};
  const VoicedChord c7 = {60, 64, 67, 70, 0, 0, 0, 52};
  bar[3] = {c7, 90};
  out.PlayStep(bar, 3);
  EXPECT_EQ(
      port.words,
      join({offs(VoicedChord{}),
            {noteOn(60, 90), noteOn(64, 90), noteOn(67, 90), noteOn(70, 90), noteOn(52, 90)}}));
  EXPECT_EQ(out.SoundingChord(), c7);

  // The same chord again: all eight Note Offs before the second strike.
  port.clear();
  bar[4] = {c7, 20};
  out.PlayStep(bar, 4);
  EXPECT_EQ(
      port.words,
      join({offs(c7),
            {noteOn(60, 20), noteOn(64, 20), noteOn(67, 20), noteOn(70, 20), noteOn(52, 20)}}));
}

TEST(NoteOutput, RestReleasesAndKeepsTheSoundingChord) {
  test::RecordingPort port;
  NoteOutput out(port);
  BarTicks bar{};
  const VoicedChord c = {60, 64, 67, 0, 0, 0, 0, 0};
  bar[0] = {c, 100};
  bar[1].step = 128;
  out.PlayStep(bar, 0);
  port.clear();
  out.PlayStep(bar, 1);
  out.PlayStep(bar, 1);
  EXPECT_EQ(port.words, join({offs(c), offs(c)}));
  EXPECT_EQ(out.SoundingChord(), c);
}

TEST(NoteOutput, HoldAndUnusedStepBytesSendNothing) {
  test::RecordingPort port;
  NoteOutput out(port);
  BarTicks bar{};
  for (int i = 0; i < kTicksPerBar; ++i) {
    bar[static_cast<size_t>(i)] = {{60, 64, 67, 0, 0, 0, 0, 0},
                                   static_cast<uint8_t>(i == 0 ? 0 : 128 + i * 2)};
  }
  for (int i = 0; i < kTicksPerBar; ++i) out.PlayStep(bar, i);
  EXPECT_TRUE(port.words.empty());
}

TEST(NoteOutput, MissingNotesAreNeverStruck) {
  test::RecordingPort port;
  NoteOutput out(port);
  BarTicks bar{};
  bar[0] = {{60, 0, 67, 0, 0, 0, 0, 0}, 50};
  out.PlayStep(bar, 0);
  port.words.erase(port.words.begin(), port.words.begin() + 8);
  EXPECT_EQ(port.words, (std::vector<uint32_t>{noteOn(60, 50), noteOn(67, 50)}));
}

TEST(NoteOutput, ClicksOnTheGridOfTheInterval) {
  struct Case {
    int count;
    std::vector<int> ticks;
  };
  for (const Case& c : {Case{12, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44}}, Case{2, {0, 24}},
                        Case{3, {0, 16, 32}}, Case{0, {}}, Case{49, {}}, Case{255, {}}}) {
    test::RecordingPort port;
    NoteOutput out(port);
    std::vector<int> clicked;
    for (int t = 0; t < kTicksPerBar; ++t) {
      const size_t before = port.words.size();
      out.SoundClick(t, clickIntervalFor(c.count));
      if (port.words.size() != before) {
        ASSERT_EQ(port.words.size(), before + 2);
        EXPECT_EQ(port.words[before], 0x1C9u);
        EXPECT_EQ(port.words[before + 1], 0x5F2599u);
        clicked.push_back(t);
      }
    }
    EXPECT_EQ(clicked, c.ticks) << "count " << c.count;
  }
}

}  // namespace
}  // namespace kov::playback
