#include "playback/midi/program_levels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "playback/midi/synth_port.h"
#include "test_soundfont.h"

namespace kov::midi {
namespace {

namespace fs = std::filesystem;

double db(double x) {
  return 20 * std::log10(x);
}

// Where a levelled program's reference strikes peak, in dB, from its
// volume and the gain.
double levelled(const ProgramLevels& l, size_t program, double peak) {
  return db(peak * l.gain * std::pow(l.volume[program] / 127.0, 2));
}

TEST(ProgramLevels, EachProgramIsBroughtToTheReferencePeak) {
  struct Case {
    const char* what;
    double loudest;  // every program's peak but the first's
    double first;
    double gain;  // expected
  };
  const Case cases[] = {
      {"all louder than the reference: volumes only", 1.5, 0.9, 1},
      {"one too quiet for volume 127: a gain for all", 0.9, 0.2, std::pow(10, -2.6 / 20) / 0.2},
      {"the gain is the quietest's need", 0.05, 0.5, std::pow(10, -2.6 / 20) / 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<double, kListedPrograms> peaks{};
    peaks.fill(c.loudest);
    peaks[0] = c.first;
    peaks[7] = c.loudest * 3;
    const ProgramLevels l = levelsFromPeaks(peaks);
    EXPECT_NEAR(l.gain, c.gain, 1e-9);
    for (size_t p = 0; p < peaks.size(); ++p) {
      // Whole volumes: within half a step, squared.
      const double step = 2 * db((l.volume[p] + 0.5) / l.volume[p]);
      EXPECT_NEAR(levelled(l, p, peaks[p]), kReferencePeakDbfs, step) << "program " << p;
      EXPECT_LE(l.volume[p], 127);
    }
    // The other channels keep their level at gain 1 and volume 100.
    EXPECT_NEAR(db(l.gain * std::pow(l.otherVolume / 127.0, 2)), db(std::pow(100 / 127.0, 2)), 0.2);
  }
  std::array<double, kListedPrograms> silent{};
  silent.fill(0.9);
  silent[3] = 0;  // no sound: the default volume, no gain for it
  const ProgramLevels l = levelsFromPeaks(silent);
  EXPECT_EQ(l.volume[3], 100);
  EXPECT_EQ(l.gain, 1);
}

TEST(ProgramLevels, TheCacheKeepsOneEntryForEachSoundfontFile) {
  ProgramLevels a;
  a.gain = 1.25;
  for (size_t p = 0; p < a.volume.size(); ++p) a.volume[p] = static_cast<uint8_t>(60 + p);
  a.otherVolume = 89;
  ProgramLevels b = a;
  b.volume[4] = 127;
  const SoundfontKey font{"/fonts/a font.sf2", 5969788, 1434500000123456789};
  const SoundfontKey other{"/fonts/b.sf2", 10, 20};

  std::string cache = withLevels("", font, a);
  cache = withLevels(cache, other, b);
  EXPECT_EQ(findLevels(cache, font), a);  // a path with a blank
  EXPECT_EQ(findLevels(cache, other), b);

  struct Case {
    const char* what;
    SoundfontKey key;
  };
  const Case misses[] = {
      {"the file grew", {font.path, font.size + 1, font.modifiedNs}},
      {"the file was touched", {font.path, font.size, font.modifiedNs + 1}},
      {"another file", {"/fonts/c.sf2", font.size, font.modifiedNs}},
  };
  for (const Case& c : misses) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(findLevels(cache, c.key));
  }

  // A file measured again replaces its entry; the others stay.
  const SoundfontKey changed{font.path, font.size, font.modifiedNs + 5};
  const std::string again = withLevels(cache, changed, b);
  EXPECT_FALSE(findLevels(again, font));
  EXPECT_EQ(findLevels(again, changed), b);
  EXPECT_EQ(findLevels(again, other), b);

  // Lines that do not read are passed over, and dropped at the next write.
  const std::string damaged =
      "garbage\n1 2 3\n" + cache.substr(0, 40) + "\n" + withLevels("", other, a);
  EXPECT_EQ(findLevels(damaged, other), a);
  EXPECT_FALSE(findLevels(damaged, font));
  EXPECT_EQ(withLevels(damaged, font, a), withLevels(withLevels("", other, a), font, a));
}

class Environment {
 public:
  Environment(const char* name, const char* value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Environment() {
    if (was_) {
      ::setenv(name_, was_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> was_;
};

TEST(ProgramLevels, TheCacheIsInTheUsersCacheFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string path;
  };
  const Case cases[] = {
      {"/x/cache", "/home/u", "/x/cache/kov/soundfont-levels"},
      {nullptr, "/home/u", "/home/u/.cache/kov/soundfont-levels"},
      {"relative", "/home/u", "/home/u/.cache/kov/soundfont-levels"},  // ignored
      {"", nullptr, ""},
  };
  for (const Case& c : cases) {
    const Environment xdg("XDG_CACHE_HOME", c.xdg);
    const Environment home("HOME", c.home);
    EXPECT_EQ(levelCachePath(), c.path);
  }
}

// The peak of a chord on program 0 of a port without an audio device.
double chordPeak(const std::string& font) {
  OpenError error;
  auto port = SynthPort::open({.soundfont = font, .audioDevice = false}, error);
  EXPECT_TRUE(port) << error.detail;
  if (!port) return 0;
  port->send(shortMessage(0xC0, 0));
  for (uint8_t n : {60, 64, 67}) port->send(shortMessage(0x90, n, 100));
  std::vector<int16_t> buf(2 * 22050);
  port->renderFrames(22050, buf.data());
  int peak = 0;
  for (int16_t s : buf) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

TEST(ProgramLevels, ASoundfontIsMeasuredOnceAndItsCachedLevelsPlay) {
  const std::string font = test::testSoundfont();
  if (font.empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
  const fs::path dir = fs::temp_directory_path() / ("kov-levels-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const Environment xdg("XDG_CACHE_HOME", dir.c_str());
  const std::string cachePath = levelCachePath();
  // A copy of its own, so that no other test's levels of the font interfere.
  fs::create_directories(dir);
  const std::string copy = (dir / "font.sf2").string();
  fs::copy_file(font, copy);

  // The first synthesizer measures and writes the cache, with its folder.
  const double measured = chordPeak(copy);
  std::string cache;
  ASSERT_EQ(platform::readWholeFile(cachePath, cache), platform::kOk);
  const std::optional<SoundfontKey> key = soundfontKey(copy);
  ASSERT_TRUE(key);
  const std::optional<ProgramLevels> levels = findLevels(cache, *key);
  ASSERT_TRUE(levels);

  // The next one plays what the cache says: program 0 at half the volume
  // sounds 6 dB softer.
  ProgramLevels softer = *levels;
  softer.volume[0] = static_cast<uint8_t>(levels->volume[0] / 2);
  ASSERT_EQ(platform::writeFileAtomic(cachePath, withLevels(cache, *key, softer)), platform::kOk);
  EXPECT_NEAR(db(chordPeak(copy) / measured),
              2 * db(static_cast<double>(softer.volume[0]) / levels->volume[0]), 0.3);

  // A file changed in place is measured again, and its entry replaced.
  fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::seconds(10));
  EXPECT_NEAR(db(chordPeak(copy) / measured), 0, 0.1);
  ASSERT_EQ(platform::readWholeFile(cachePath, cache), platform::kOk);
  EXPECT_EQ(findLevels(cache, *soundfontKey(copy)), levels);
  EXPECT_FALSE(findLevels(cache, *key));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kov::midi
