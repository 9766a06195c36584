#include "playback/midi/midi_backends.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "playback/midi/short_message.h"
#include "playback/midi/synth_port.h"
#include "test_soundfont.h"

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
    if (b.factory == nullptr) continue;  // left out of this build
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

// A backend a build was configured without is named as such, and the ones
// it has are listed.
TEST(MidiBackends, ABackendLeftOutOfTheBuildIsRefusedSayingSo) {
  static constexpr MidiBackend kTable[] = {
      {"synth", "the synthesizer", [](std::string_view) { return openMidiOutPort("null"); }},
      {"alsa", "ALSA シーケンサー", nullptr},
  };
  const OpenResult r = openMidiOutPortAmong(kTable, "alsa:20:0");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error.code, kUnknownBackend);
  EXPECT_EQ(r.error.detail,
            "MIDI出力 \"alsa:20:0\"(ALSA シーケンサー)はこのビルドにありません。"
            "このビルドにあるもの:\n  synth  the synthesizer");
  EXPECT_TRUE(openMidiOutPortAmong(kTable, "").ok());
}

TEST(MidiBackends, AlsaWithoutASequencerFails) {
  if (midiBackends()[1].factory == nullptr) GTEST_SKIP() << "this build has no ALSA sequencer";
  if (sequencerPresent()) GTEST_SKIP() << "/dev/snd/seq is there; the ALSA tests cover it";
  const OpenResult r = openMidiOutPort("alsa");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error.code, kSequencerOpen);
  EXPECT_FALSE(r.error.detail.empty());
}

// The audio output the synthesizer plays through ---------------------------

TEST(AudioOutput, PeriodFromTheEnvironmentIsANumberOfFramesInFluidSynthsRange) {
  struct Case {
    const char* value;
    int frames;  // -1: refused
  };
  for (const Case& c :
       {Case{"256", 256}, Case{"64", 64}, Case{"8192", 8192}, Case{"", 0}, Case{"63", -1},
        Case{"8193", -1}, Case{"abc", -1}, Case{"128x", -1}, Case{"-128", -1}, Case{" 128", -1}}) {
    ScopedEnv env("KOV_AUDIO_PERIOD", c.value);
    OpenError error;
    const SynthOptions options = synthOptionsFromEnvironment(error);
    if (c.frames < 0) {
      EXPECT_EQ(error.code, kAudioSettings) << '"' << c.value << '"';
      EXPECT_NE(error.detail.find("KOV_AUDIO_PERIOD"), std::string::npos) << error.detail;
    } else {
      EXPECT_EQ(error.code, kMidiOpenOk) << '"' << c.value << '"';
      EXPECT_EQ(options.periodFrames, c.frames) << '"' << c.value << '"';
    }
  }
  // A refused period stops the synthesizer from opening at all.
  ScopedEnv env("KOV_AUDIO_PERIOD", "12");
  EXPECT_EQ(openMidiOutPort("synth").error.code, kAudioSettings);
}

TEST(AudioOutput, DriverAndDeviceComeFromTheEnvironment) {
  ScopedEnv driver("KOV_AUDIO_DRIVER", "alsa");
  ScopedEnv device("KOV_AUDIO_DEVICE", "hw:1,0");
  OpenError error;
  const SynthOptions options = synthOptionsFromEnvironment(error);
  EXPECT_EQ(error.code, kMidiOpenOk);
  EXPECT_EQ(options.driver, "alsa");
  EXPECT_EQ(options.device, "hw:1,0");
  EXPECT_EQ(options.periodFrames, 0);
}

TEST(AudioOutput, AnUnknownDriverFailsNamingTheDriversThisFluidSynthHas) {
  const std::vector<std::string> built = builtAudioDrivers();
  ASSERT_FALSE(built.empty());
  OpenError error;
  EXPECT_FALSE(SynthPort::open({.driver = "nothing-such"}, error));
  EXPECT_EQ(error.code, kAudioSettings);
  EXPECT_NE(error.detail.find("nothing-such"), std::string::npos) << error.detail;
  for (const std::string& b : built) {
    EXPECT_NE(error.detail.find(b), std::string::npos) << b << " in " << error.detail;
  }
}

class AudioDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = test::testSoundfont();
    if (font_.empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
  }
  bool built(const std::string& driver) const {
    const std::vector<std::string> b = builtAudioDrivers();
    return std::find(b.begin(), b.end(), driver) != b.end();
  }
  std::string font_;
};

TEST_F(AudioDriver, TheChosenDriverPlaysToTheChosenDevice) {
  // FluidSynth's file driver stands in for a sound card: the device is the
  // file it writes, in real time, at the chosen period.
  if (!built("file")) GTEST_SKIP() << "this FluidSynth has no file driver";
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("kov-audio-" + std::to_string(::getpid()) + ".wav"))
                              .string();
  OpenError error;
  {
    auto port = SynthPort::open(
        {.soundfont = font_, .driver = "file", .device = out, .periodFrames = 256}, error);
    ASSERT_TRUE(port) << error.detail;
    EXPECT_TRUE(port->hasAudioDevice());
    port->send(shortMessage(0xC0, 0));
    for (uint8_t n : {60, 64, 67}) port->send(shortMessage(0x90, n, 100));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(out, ec);
  ASSERT_FALSE(ec) << out;
  std::ifstream in(out, std::ios::binary);
  std::vector<char> bytes(size);
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  std::filesystem::remove(out, ec);
  // Beyond the header: sound, not only silence.
  ASSERT_GT(size, 44u + 4 * 256);
  EXPECT_TRUE(std::any_of(bytes.begin() + 44, bytes.end(), [](char b) { return b != 0; }));
}

TEST_F(AudioDriver, AFailedOutputSaysWhatWasTriedAndWhichSoundfont) {
  if (!built("oss")) GTEST_SKIP() << "this FluidSynth has no OSS driver";
  OpenError error;
  EXPECT_FALSE(
      SynthPort::open({.soundfont = font_, .driver = "oss", .device = "/nonexistent/dsp"}, error));
  EXPECT_EQ(error.code, kAudioOutput);
  for (const std::string& part :
       {std::string("試したもの oss"), std::string("/nonexistent/dsp"),
        "周期 " + std::to_string(kDefaultPeriodFrames) + " フレーム", font_}) {
    EXPECT_NE(error.detail.find(part), std::string::npos) << part << " in " << error.detail;
  }
}

TEST_F(AudioDriver, AnUnansweredSoundServerFailsAndIsNamed) {
  if (!built("pulseaudio")) GTEST_SKIP() << "this FluidSynth has no PulseAudio driver";
  const char* before = std::getenv("PULSE_SERVER");
  const std::string saved = before ? before : "";
  ::setenv("PULSE_SERVER", "unix:/nonexistent/kov-test/native", 1);
  OpenError error;
  EXPECT_FALSE(SynthPort::open({.soundfont = font_, .driver = "pulseaudio"}, error));
  if (before) {
    ::setenv("PULSE_SERVER", saved.c_str(), 1);
  } else {
    ::unsetenv("PULSE_SERVER");
  }
  EXPECT_EQ(error.code, kAudioOutput);
  EXPECT_NE(error.detail.find("試したもの pulseaudio"), std::string::npos) << error.detail;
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
