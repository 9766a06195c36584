// Quitting while a chord sounds releases it before the port closes.
#include <gtest/gtest.h>

#include <algorithm>

#include "window_harness.h"

namespace kov::test {
namespace {

class QuitMendTest : public ::testing::Test {
 protected:
  QuitMendTest() {
    h.put(0, harmony::ChordCell{1, 1, 0, 1, 0, 0, 0, 8});  // Cm7/G
    patterns::BackingPattern& p = h.pattern();
    p.steps.fill(0);
    p.count = 4;
    p.steps[0] = 100;   // strike on the first beat
    p.steps[36] = 128;  // rest on the fourth
    song::Song& song = h.window->song();
    song.settings.endBar = 4;
    song.settings.playTo = 4;
    song.settings.choruses = 1;
  }

  // Plays until the chord of bar 1 has been struck.
  void playUntilTheChordSounds() {
    h.press("Cmd_start");
    ASSERT_TRUE(h.transport().playing());
    auto struck = [&] {
      return std::any_of(h.port.words.begin(), h.port.words.end(),
                         [](uint32_t w) { return (w & 0xF0) == 0x90 && (w & 0x0F) == 0; });
    };
    while (h.transport().playing() && !struck()) h.playPass();
    ASSERT_TRUE(h.transport().playing());
  }

  std::vector<uint32_t> expectedNoteOffs() const {
    std::vector<uint32_t> offs;
    for (uint8_t note : notesLeftSounding(h.port.words, 0)) {
      offs.push_back(midi::shortMessage(0x80, note, 0));
    }
    return offs;
  }

  std::vector<uint32_t> sentSince(size_t before) const {
    return {h.port.words.begin() + static_cast<long>(before), h.port.words.end()};
  }

  WindowHarness h;
};

TEST_F(QuitMendTest, ClosingTheWindowEndsTheLoopAndReleasesTheChordBeforeThePortCloses) {
  playUntilTheChordSounds();
  const std::vector<uint32_t> offs = expectedNoteOffs();
  ASSERT_EQ(offs.size(), 5u);  // root, third, fifth, seventh and bass

  const size_t before = h.port.words.size();
  size_t atClose = 0;
  h.onClosePort = [&] { atClose = h.port.words.size(); };
  h.prompter.saveAnswers.push_back(
      platform::Prompter::SaveChoice::Discard);  // the chart put in is not saved
  h.window->close();

  EXPECT_TRUE(h.prompter.questions.empty());
  EXPECT_FALSE(h.transport().playing());
  EXPECT_FALSE(h.window->performance().driver().active());
  EXPECT_EQ(sentSince(before), offs);
  EXPECT_EQ(atClose, h.port.words.size());
  EXPECT_EQ(h.log, (std::vector<std::string>{"closePort", "endProcess"}));

  // A late wake of the timer plays nothing more.
  h.playPass();
  EXPECT_EQ(h.port.words.size(), atClose);
}

TEST_F(QuitMendTest, NothingIsSentWhenNoPerformanceRuns) {
  playUntilTheChordSounds();
  h.playToEnd();  // the end mark releases the chord
  const size_t before = h.port.words.size();
  h.prompter.saveAnswers.push_back(platform::Prompter::SaveChoice::Discard);
  h.window->close();
  EXPECT_EQ(h.port.words.size(), before);
  EXPECT_EQ(h.log, (std::vector<std::string>{"closePort", "endProcess"}));
}

TEST_F(QuitMendTest, InstrumentListSetsTheProgramOfTheNextPerformance) {
  h.choose("L_gakki", 19);
  EXPECT_EQ(h.transport().program(), 19);
  h.port.clear();
  h.press("Cmd_start");
  ASSERT_FALSE(h.port.words.empty());
  EXPECT_EQ(h.port.words.front(), midi::shortMessage(0xC0, 19));
}

}  // namespace
}  // namespace kov::test
