// Quitting while a chord sounds releases it before the port closes.
#include <gtest/gtest.h>

#include <algorithm>

#include "main_window/transport_link.h"
#include "playback/transport.h"
#include "recording_port.h"
#include "window_harness.h"

namespace kov::test {
namespace {

class QuitMendTest : public ::testing::Test {
 protected:
  QuitMendTest() {
    song.settings.pattern = 1;
    song.chart.cells[0] = harmony::ChordCell{1, 1, 0, 1, 0, 0, 0, 8};  // Cm7/G
    patterns::BackingPattern& pattern = bank.slots[1];
    pattern.count = 4;
    pattern.steps[0] = 100;   // strike on the first beat
    pattern.steps[36] = 128;  // rest on the fourth
  }

  // Plays tick by tick until the chord of bar 1 has been struck.
  void playUntilTheChordSounds() {
    ASSERT_EQ(transport.clickStart(0), playback::StartClick::kStarted);
    while (transport.playing() && std::none_of(port.words.begin(), port.words.end(),
                                               [](uint32_t w) { return (w & 0xFF) == 0x90; })) {
      transport.PlayTick();
    }
    ASSERT_TRUE(transport.playing());
  }

  std::vector<uint32_t> expectedNoteOffs() const {
    std::vector<uint32_t> offs;
    for (uint8_t note : transport.SoundingChord()) {
      if (note != 0) offs.push_back(midi::shortMessage(0x80, note, 0));
    }
    return offs;
  }

  song::Song song;
  patterns::PatternBank bank;
  RecordingPort port;
  playback::StoredTransportView view;
  playback::Transport transport{song, bank, port, view};
  gui::TransportLink link{transport, port};
};

TEST_F(QuitMendTest, ClosingTheWindowReleasesTheSoundingChordBeforeThePortCloses) {
  playUntilTheChordSounds();
  const std::vector<uint32_t> offs = expectedNoteOffs();
  ASSERT_EQ(offs.size(), 5u);  // root, third, fifth, seventh and bass

  WindowHarness h(KOV_TEST_DATA_DIR "/main_window/rhythmp", &link);
  const size_t before = port.words.size();
  size_t atClose = 0;
  h.onClosePort = [&] { atClose = port.words.size(); };
  h.window->close();

  EXPECT_FALSE(transport.playing());
  const std::vector<uint32_t> sent(port.words.begin() + static_cast<long>(before),
                                   port.words.end());
  EXPECT_EQ(sent, offs);
  EXPECT_EQ(atClose, port.words.size());
  EXPECT_EQ(h.log, (std::vector<std::string>{"closePort", "endProcess"}));
}

TEST_F(QuitMendTest, QuitButtonReleasesTheSoundingChordToo) {
  playUntilTheChordSounds();
  WindowHarness h(KOV_TEST_DATA_DIR "/main_window/rhythmp", &link);
  const size_t before = port.words.size();
  h.prompter.answers.push_back(true);
  h.press("Cmd_end");
  const std::vector<uint32_t> sent(port.words.begin() + static_cast<long>(before),
                                   port.words.end());
  EXPECT_EQ(sent, expectedNoteOffs());
}

TEST_F(QuitMendTest, NothingIsSentWhenNoPerformanceRuns) {
  playUntilTheChordSounds();
  while (transport.playing()) transport.PlayTick();  // to the end mark, which releases
  WindowHarness h(KOV_TEST_DATA_DIR "/main_window/rhythmp", &link);
  const size_t before = port.words.size();
  h.window->close();
  EXPECT_EQ(port.words.size(), before);
}

TEST_F(QuitMendTest, InstrumentListSetsTheProgramOfTheNextPerformance) {
  WindowHarness h(KOV_TEST_DATA_DIR "/main_window/rhythmp", &link);
  h.choose("L_gakki", 19);
  EXPECT_EQ(transport.program(), 19);
}

}  // namespace
}  // namespace kov::test
