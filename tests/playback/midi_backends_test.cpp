#include "playback/midi/midi_backends.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "playback/midi/short_message.h"

namespace kov::midi {
namespace {

bool sequencerPresent() {
  const int fd = ::open("/dev/snd/seq", O_RDWR | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(MidiBackends, TableNamesTheBuiltInSynthFirst) {
  const auto backends = midiBackends();
  ASSERT_EQ(backends.size(), 3u);
  EXPECT_EQ(backends[0].id, "synth");
  EXPECT_EQ(backends[1].id, "alsa");
  EXPECT_EQ(backends[2].id, "null");
}

TEST(MidiBackends, NullOpensAndSwallowsMessages) {
  OpenResult r = openMidiOutPort("null");
  ASSERT_TRUE(r.ok()) << r.error.detail;
  EXPECT_EQ(r.error.code, kMidiOpenOk);
  r.port->send(shortMessage(0x90, 60, 100));
}

TEST(MidiBackends, UnknownChoiceFailsNamingTheBackendsOfThisBuild) {
  for (const char* choice : {"fluid", "ALSA", "synth:extra", "null:1"}) {
    OpenResult r = openMidiOutPort(choice);
    EXPECT_FALSE(r.ok()) << choice;
    EXPECT_EQ(r.error.code, kUnknownBackend) << choice;
    EXPECT_NE(r.error.detail.find(choice), std::string::npos) << r.error.detail;
  }
  const OpenResult r = openMidiOutPort("fluid");
  for (const auto& b : midiBackends()) {
    EXPECT_NE(r.error.detail.find(std::string(b.id)), std::string::npos) << r.error.detail;
  }
}

TEST(MidiBackends, EnvironmentPicksTheBackend) {
  {
    ScopedEnv env("KOV_MIDI_OUT", "null");
    EXPECT_TRUE(openMidiOutPortFromEnvironment().ok());
  }
  ScopedEnv env("KOV_MIDI_OUT", "nothing-such");
  EXPECT_EQ(openMidiOutPortFromEnvironment().error.code, kUnknownBackend);
}

TEST(MidiBackends, SynthWithAMissingSoundfontFails) {
  ScopedEnv env("KOV_SOUNDFONT", "/nonexistent/kov-test.sf2");
  const OpenResult r = openMidiOutPort("synth");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error.code, kNoSoundfont);
  EXPECT_NE(r.error.detail.find("/nonexistent/kov-test.sf2"), std::string::npos);
}

TEST(MidiBackends, SynthWithAFileThatIsNoSoundfontFails) {
  ScopedEnv env("KOV_SOUNDFONT", KOV_SOURCE_DIR "/CMakeLists.txt");
  const OpenResult r = openMidiOutPort("synth");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error.code, kSoundfontLoad);
}

TEST(MidiBackends, AlsaWithoutASequencerFails) {
  if (sequencerPresent()) GTEST_SKIP() << "/dev/snd/seq is there; the ALSA tests cover it";
  const OpenResult r = openMidiOutPort("alsa");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error.code, kSequencerOpen);
  EXPECT_FALSE(r.error.detail.empty());
}

TEST(ShortMessage, DecodesThePlayersMessagesAndDropsTheRest) {
  struct Case {
    uint32_t word;
    ShortMessage::Kind kind;
    int channel, d1, d2;
  };
  for (const Case& c : {Case{0x5F2599, ShortMessage::kNoteOn, 9, 37, 95},
                        Case{0x3C80, ShortMessage::kNoteOff, 0, 60, 0},
                        Case{0x1C9, ShortMessage::kProgramChange, 9, 1, 0},
                        Case{0x1EC0, ShortMessage::kProgramChange, 0, 30, 0},
                        Case{0x7F3C90, ShortMessage::kNoteOn, 0, 60, 127}}) {
    const ShortMessage m = decodeShortMessage(c.word);
    EXPECT_EQ(m.kind, c.kind) << std::hex << c.word;
    EXPECT_EQ(m.channel, c.channel) << std::hex << c.word;
    EXPECT_EQ(m.data1, c.d1) << std::hex << c.word;
    EXPECT_EQ(m.data2, c.d2) << std::hex << c.word;
  }
  for (uint32_t word : {0x0u, 0x7F3C3Cu, 0x803C90u, 0x80C0u, 0x40B0u, 0xF8u, 0x3CE0u}) {
    EXPECT_EQ(decodeShortMessage(word).kind, ShortMessage::kOther) << std::hex << word;
  }
}

}  // namespace
}  // namespace kov::midi
