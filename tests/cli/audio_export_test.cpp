// Audio export through the built-in synthesizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <ebur128.h>
#include <sndfile.h>

#include "cli/offline_render.h"
#include "cli_fixtures.h"
#include "render/loudness.h"
#include "render/mixer.h"
#include "render/offline_synth.h"

namespace kov::cli {
namespace {

using test::chord;

struct Wav {
  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0, byteRate = 0, riffSize = 0, dataSize = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t frames() const { return samples.size() / 2; }
};

uint32_t le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i)
    v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

Wav readWav(const std::string& b) {
  Wav w;
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
      b.compare(36, 4, "data") != 0) {
    ADD_FAILURE() << "not a canonical WAV header";
    return w;
  }
  w.riffSize = le(b, 4, 4);
  w.format = static_cast<uint16_t>(le(b, 20, 2));
  w.channels = static_cast<uint16_t>(le(b, 22, 2));
  w.rate = le(b, 24, 4);
  w.byteRate = le(b, 28, 4);
  w.blockAlign = static_cast<uint16_t>(le(b, 32, 2));
  w.bits = static_cast<uint16_t>(le(b, 34, 2));
  w.dataSize = le(b, 40, 4);
  for (size_t p = 44; p + 1 < b.size(); p += 2) {
    w.samples.push_back(static_cast<int16_t>(le(b, p, 2)));
  }
  return w;
}

// Loudest sample and root mean square of frames [from, to).
int peak(const Wav& w, size_t from, size_t to) {
  int m = 0;
  for (size_t i = 2 * from; i < 2 * std::min(to, w.frames()); ++i)
    m = std::max(m, std::abs(w.samples[i]));
  return m;
}
double rms(const Wav& w, size_t from, size_t to) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 2 * from; i < 2 * std::min(to, w.frames()); ++i, ++n) {
    sum += static_cast<double>(w.samples[i]) * w.samples[i];
  }
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

// A file decoded by libsndfile, as float samples.
struct Decoded {
  int rate = 0;
  std::vector<float> samples;  // interleaved stereo
  size_t frames() const { return samples.size() / 2; }
  float peak(size_t from, size_t to) const {
    float m = 0;
    for (size_t i = 2 * from; i < 2 * std::min(to, frames()); ++i) {
      m = std::max(m, std::fabs(samples[i]));
    }
    return m;
  }
};

Decoded decode(const std::string& path) {
  Decoded d;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f || info.channels != 2) {
    ADD_FAILURE() << path << ": " << sf_strerror(f);
    if (f) sf_close(f);
    return d;
  }
  d.rate = info.samplerate;
  std::vector<float> part(2 * 4096);
  for (sf_count_t n; (n = sf_readf_float(f, part.data(), 4096)) > 0;) {
    d.samples.insert(d.samples.end(), part.begin(), part.begin() + 2 * n);
  }
  sf_close(f);
  return d;
}

class WavExport : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = test::testSoundfont();
    if (font_.empty()) {
      GTEST_SKIP() << "no General MIDI soundfont installed (apt-get install timgm6mb-soundfont)";
    }
  }
  std::string font_;
  test::TempFolder dir_;
};

TEST_F(WavExport, SilentBeforeTheFirstChordAndSoundingWhereChordsStrike) {
  // A whole note on every bar; the first chord stands in bar 2. Count mode
  // 曲前: the count bar's clicks are the only ones.
  patterns::PatternBank bank;
  bank.slots[1].name = "whole notes";
  bank.slots[1].count = 4;
  bank.slots[1].steps[0] = 100;
  bank.slots[1].steps[48] = 100;
  song::Song s;
  s.settings.pattern = 1;
  s.settings.tempoIndex = 14;  // 120: 5000 / 120 ms a tick, 1837.5 frames
  s.settings.endBar = 4;
  s.settings.playFrom = 1;
  s.settings.playTo = 4;
  s.settings.choruses = 1;
  s.chart.cells[4] = chord(1, 0, 1);  // C7 in bar 2, ringing through bar 4
  const std::string song = test::writeSong(dir_, "late.kov", s);
  const std::string patterns = test::writeBank(dir_, "bank", bank);
  const std::string out = dir_ / "late.wav";

  const test::RunResult r =
      test::runRender({song, "-o", out, "--patterns", patterns, "--soundfont", font_});
  ASSERT_EQ(r.status, 0) << r.err;
  const Wav w = readWav(test::readFile(out));

  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.rate, 44100u);
  EXPECT_EQ(w.bits, 16);
  EXPECT_EQ(w.blockAlign, 4);
  EXPECT_EQ(w.byteRate, 44100u * 4);
  EXPECT_EQ(w.dataSize, w.samples.size() * 2);
  EXPECT_EQ(w.riffSize, 36 + w.dataSize);

  // Count bar and bars 1-4 are 240 ticks; the release comes at the start of
  // the last, tick 239 = 239 × 1837.5 frames with the halves carried, and two
  // seconds of tail follow.
  EXPECT_EQ(w.frames(), 439162u + 88200u);

  const size_t bar = 88200;  // frames per bar at 120
  // Bar 1 holds no chord: nothing struck, and the count clicks have died away.
  EXPECT_LE(peak(w, bar + bar / 2, 2 * bar), 4);
  // Bar 2 strikes the chord at its first tick (the synth starts a new note at
  // its next 64-frame block).
  EXPECT_LE(peak(w, 2 * bar - 2000, 2 * bar), 4);
  EXPECT_GT(rms(w, 2 * bar + 64, 2 * bar + 8820), 100.0);
  // It is struck again in bars 3 and 4 and released at the end.
  EXPECT_GT(rms(w, 4 * bar, 4 * bar + 8820), 100.0);
  EXPECT_GT(rms(w, 0, 8820), 20.0);  // the first count click
  EXPECT_LE(peak(w, w.frames() - 4410, w.frames()), 4);
}

// A whole note on every bar at 120, the first chord in bar 2.
struct LateSong {
  std::string song, patterns;
  explicit LateSong(const test::TempFolder& dir) {
    patterns::PatternBank bank;
    bank.slots[1].name = "whole notes";
    bank.slots[1].count = 4;
    bank.slots[1].steps[0] = 100;
    bank.slots[1].steps[48] = 100;
    song::Song s;
    s.settings.pattern = 1;
    s.settings.tempoIndex = 14;
    s.settings.endBar = 4;
    s.settings.playFrom = 1;
    s.settings.playTo = 4;
    s.settings.choruses = 1;
    s.chart.cells[4] = chord(1, 0, 1);
    song = test::writeSong(dir, "late.kov", s);
    patterns = test::writeBank(dir, "bank", bank);
  }
};

TEST_F(WavExport, EveryFormatHoldsTheSongAtItsLengthSilentBeforeTheFirstChord) {
  struct Case {
    std::vector<std::string> options;
    const char* name;
    int rate;
    float quiet;  // a lossy coder's noise and pre-echo stay under this
  };
  const Case cases[] = {
      {{}, "a.wav", 44100, 2e-4f},
      {{"--bits", "24"}, "b.wav", 44100, 2e-4f},
      {{"--bits", "32f"}, "c.wav", 44100, 2e-4f},
      {{}, "d.flac", 44100, 2e-4f},
      {{"--bits", "24"}, "e.flac", 44100, 2e-4f},
      {{}, "f.ogg", 44100, 2e-3f},
      {{"--quality", "2"}, "g.mp3", 44100, 2e-3f},
      {{}, "h.opus", 48000, 2e-3f},
  };
  const LateSong late(dir_);
  test::LeftOutFormats leftOut;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (leftOut.skip(c.name)) continue;
    const std::string out = dir_ / c.name;
    std::vector<std::string> args = {late.song,     "-o",          out,  "--patterns",
                                     late.patterns, "--soundfont", font_};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const test::RunResult r = test::runRender(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Decoded d = decode(out);
    EXPECT_EQ(d.rate, c.rate);
    // 240 ticks of 5000 / 120 ms, the release at the start of the last,
    // then two seconds.
    const double perMs = c.rate / 1000.0;
    const double expected = 239 * 5000.0 / 120 * perMs + 2000 * perMs;
    EXPECT_NEAR(static_cast<double>(d.frames()), std::floor(expected), 1.0);
    const auto bar = static_cast<size_t>(2000 * perMs);
    EXPECT_LE(d.peak(bar + bar / 2, 2 * bar - bar / 50), c.quiet);
    EXPECT_GT(d.peak(2 * bar, 2 * bar + bar / 10), 0.02f);
    EXPECT_GT(d.peak(4 * bar, 4 * bar + bar / 10), 0.02f);
    EXPECT_LE(d.peak(d.frames() - bar / 20, d.frames()), c.quiet);
  }
  if (leftOut.any()) GTEST_SKIP() << leftOut.reason();
}

TEST_F(WavExport, WavSamplesAreTheRenderDithered) {
  // The file writer changes no sample: at the synthesizer's own level the
  // .wav holds exactly what the renderer's mix becomes at the song's level
  // with the dither.
  const LateSong late(dir_);
  const std::string out = dir_ / "same.wav";
  const test::RunResult r = test::runRender({late.song, "-o", out, "--patterns", late.patterns,
                                             "--soundfont", font_, "--loudness", "off"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Wav w = readWav(test::readFile(out));

  patterns::PatternBank bank;
  std::string bytes = test::readFile(late.patterns);
  int slots = 0;
  ASSERT_EQ(patterns::readPatternBank(bytes, bank, slots), platform::kOk);
  song::Song s;
  ASSERT_TRUE(song::LoadSong(s, late.song).ok());
  midi::OpenError error;
  auto synth = render::OfflineSynth::open({.soundfont = font_}, error);
  ASSERT_TRUE(synth) << error.detail;
  std::vector<float> mix;
  renderAudio(s, bank, *synth,
              [&](std::span<const float> f) { mix.insert(mix.end(), f.begin(), f.end()); });
  float most = 0;
  for (float x : mix) most = std::max(most, std::fabs(x));
  const auto gain = static_cast<float>(render::songLevel(most, false).gain);
  for (float& x : mix) x *= gain;
  std::vector<int16_t> expected(mix.size());
  render::Dither dither;
  dither.to16(mix.data(), mix.size(), expected.data());
  ASSERT_EQ(w.samples.size(), expected.size());
  EXPECT_TRUE(w.samples == expected);
  EXPECT_GT(peak(w, 0, w.frames()), 1000);

  // On any number of threads, the same file.
  for (const char* jobs : {"1", "3"}) {
    const std::string other = dir_ / (std::string("jobs") + jobs + ".wav");
    const test::RunResult j =
        test::runRender({late.song, "-o", other, "--patterns", late.patterns, "--soundfont", font_,
                         "--loudness", "off", "--jobs", jobs});
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_TRUE(test::readFile(other) == test::readFile(out)) << jobs;
  }
}

TEST_F(WavExport, EveryTickLastsKOverTMillisecondsWithFractionsCarried) {
  // Count bar and four bars: 240 ticks, the release at the start of tick 239,
  // then two seconds. Dropping each tick's fraction of a frame instead would
  // come out shorter by up to 239 frames.
  struct Case {
    int tempoRow, count;
    uint64_t frames;
  };
  for (const Case& c : {Case{14, 4, 439162 + 88200},     // 5000 / 120: 1837.5 frames a tick
                        Case{1, 12, 702532 + 88200},     // 3666 / 55
                        Case{45, 3, 128797 + 88200}}) {  // 3666 / 300
    SCOPED_TRACE(c.tempoRow);
    patterns::PatternBank bank;
    bank.slots[0].count = static_cast<uint8_t>(c.count);
    bank.slots[0].steps[0] = 90;
    song::Song s;
    s.settings.tempoIndex = static_cast<int16_t>(c.tempoRow);
    s.settings.endBar = 4;
    s.settings.playFrom = 1;
    s.settings.playTo = 4;
    s.settings.choruses = 1;
    s.chart.cells[0] = chord(1);

    midi::OpenError error;
    auto synth = render::OfflineSynth::open({.soundfont = font_}, error);
    ASSERT_TRUE(synth) << error.detail;
    uint64_t sunk = 0;
    const auto frames =
        renderAudio(s, bank, *synth, [&sunk](std::span<const float> f) { sunk += f.size() / 2; });
    ASSERT_TRUE(frames);
    EXPECT_EQ(*frames, c.frames);
    EXPECT_EQ(sunk, c.frames);
  }
}

// The examples, exported at the default level and at others.
struct LevelCase {
  const char* song;
  std::vector<std::string> options;
  double target;
  const char* file = "level.wav";
};

class ExampleLoudness : public ::testing::TestWithParam<LevelCase> {
 protected:
  void SetUp() override {
    font_ = test::testSoundfont();
    if (font_.empty()) {
      GTEST_SKIP() << "no General MIDI soundfont installed (apt-get install timgm6mb-soundfont)";
    }
  }
  std::string font_;
  test::TempFolder dir_;
};

TEST_P(ExampleLoudness, MeetsItsTargetOrTheTruePeakCeilingAndNeverClips) {
  const LevelCase& c = GetParam();
  if (test::LeftOutFormats leftOut; leftOut.skip(c.file)) GTEST_SKIP() << leftOut.reason();
  const std::string out = dir_ / c.file;
  std::vector<std::string> args = {std::string(KOV_SOURCE_DIR) + "/data/examples/" + c.song,
                                   "-o",
                                   out,
                                   "--patterns",
                                   std::string(KOV_SOURCE_DIR) + "/data/rhythmp",
                                   "--soundfont",
                                   font_};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const test::RunResult r = test::runRender(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const Decoded d = decode(out);
  ASSERT_GT(d.frames(), 0u);

  // Measured on the file itself.
  ebur128_state* meter =
      ebur128_init(2, static_cast<unsigned long>(d.rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  ASSERT_TRUE(meter);
  ebur128_add_frames_float(meter, d.samples.data(), d.frames());
  double lufs = 0, left = 0, right = 0;
  ebur128_loudness_global(meter, &lufs);
  ebur128_true_peak(meter, 0, &left);
  ebur128_true_peak(meter, 1, &right);
  ebur128_destroy(&meter);
  const double truePeakDb = 20 * std::log10(std::max(left, right));

  // A lossy file meets the ceiling as it decodes, its coder's overshoot
  // included.
  const bool lossy = test::fs::path(c.file).extension() != ".wav";
  EXPECT_LE(truePeakDb, lossy ? -1.0 : -1.0 + 0.05);
  // A gain alone cannot bring a song whose peaks stand more than 15 dB above
  // its loudness to -16 LUFS under the ceiling: it stops at the ceiling, and
  // says where.
  const size_t held = r.err.find("-1 dBTP の上限で ");
  if (held == std::string::npos) {
    EXPECT_NEAR(lufs, c.target, 0.5) << "true peak " << truePeakDb << " dBTP";
    EXPECT_GT(truePeakDb, -20.0);
  } else {
    EXPECT_LT(lufs, c.target - 0.05);
    EXPECT_GT(truePeakDb, lossy ? -2.5 : -1.1) << "held by the ceiling, far under it";
    // The figure said is the file's loudness.
    const double said = std::stod(r.err.substr(held + std::string("-1 dBTP の上限で ").size()));
    EXPECT_NEAR(said, lufs, lossy ? 0.3 : 0.1) << r.err;
  }
  EXPECT_LT(d.peak(0, d.frames()), 32767.0f / 32768) << "clipped";
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleLoudness,
    ::testing::Values(
        LevelCase{"blues_in_f.kov", {}, -16}, LevelCase{"jazz_aaba.kov", {}, -16},
        LevelCase{"pop_on_chords.kov", {}, -16}, LevelCase{"two_five_one.kov", {}, -16},
        LevelCase{"waltz_in_c.kov", {}, -16},
        LevelCase{"waltz_in_c.kov", {"--loudness", "-23"}, -23},
        LevelCase{"waltz_in_c.kov", {"--loudness=-20", "--bits", "32f"}, -20},
        LevelCase{"waltz_in_c.kov", {"--loudness", "-5"}, -5},
        LevelCase{"blues_in_f.kov", {}, -16, "level.mp3"},
        LevelCase{"pop_on_chords.kov", {}, -16, "level.ogg"},
        LevelCase{"jazz_aaba.kov", {}, -16, "level.opus"},
        LevelCase{"waltz_in_c.kov", {"--loudness", "-5"}, -5, "level.mp3"},
        LevelCase{"two_five_one.kov", {"--loudness", "-8", "--quality", "0"}, -8, "level.ogg"},
        LevelCase{"blues_in_f.kov", {"--loudness", "-6", "--quality", "10"}, -6, "level.opus"}),
    [](const ::testing::TestParamInfo<LevelCase>& info) {
      std::string name = info.param.song;
      name = name.substr(0, name.find('.'));
      std::string file = info.param.file;
      return name + "_" + std::to_string(static_cast<int>(-info.param.target)) + "_" +
             file.substr(file.find('.') + 1);
    });

// At the synthesizer's own level a song is brought into the -6..-1 dBFS
// window by the least change, and the user told by how much: a song whose
// chords pile up past full scale is lowered just inside it, a sparse soft
// one raised; a float file keeps every sample as it was.
TEST_F(WavExport, TheOwnLevelOfASongOutsideTheWindowIsBroughtJustInside) {
  // Every tension and a bass, eight notes a strike on the loudest velocity
  // eight times a bar; or one soft triad a bar.
  const auto write = [this](const char* name, bool loud) {
    patterns::PatternBank bank;
    bank.slots[1].name = "steps";
    bank.slots[1].count = 4;
    for (int i = 0; i < patterns::kSteps; i += loud ? 6 : 48) {
      bank.slots[1].steps[static_cast<size_t>(i)] = loud ? 127 : 40;
    }
    song::Song s;
    s.settings.pattern = 1;
    s.settings.instrument = 0;
    s.settings.endBar = 4;
    s.settings.playTo = 4;
    s.settings.choruses = 1;
    for (int bar = 0; bar < 4; ++bar) {
      harmony::ChordCell& cell = s.chart.cells[static_cast<size_t>(4 * bar)];
      cell = chord(static_cast<uint8_t>(1 + 5 * bar), 0, loud ? 1 : 0);
      if (!loud) continue;
      cell.ninth = 1;
      cell.eleventh = 1;
      cell.thirteenth = 1;
      cell.bass = cell.root;
    }
    return std::pair(test::writeSong(dir_, std::string(name) + ".kov", s),
                     test::writeBank(dir_, std::string(name) + ".bank", bank));
  };
  const auto loud = write("loud", true);
  const auto soft = write("soft", false);
  const double low = render::kSongPeakLowDbfs + render::kSongPeakMarginDb;
  const double high = render::kSongPeakHighDbfs - render::kSongPeakMarginDb;
  struct Case {
    bool loud;
    const char* file;
    std::vector<std::string> options;
    const char* said;  // the start of what kov-render says, "" for nothing
    double peakDbfs;   // of the file as decoded; NaN for the float file
    double within;
  };
  const double kept = std::nan("");
  const Case cases[] = {
      {true, "loud.wav", {}, "ピークが -6〜-1 dBFS に入るよう音量を ", high, 0.05},
      {true, "loud24.flac", {"--bits", "24"}, "ピークが -6〜-1 dBFS に入るよう音量を ", high, 0.05},
      // A lossy coder's peaks stray by up to a third of a dB either way.
      {true,
       "loud.mp3",
       {},
       "ピークが -6〜-1.6 dBFS に入るよう音量を ",
       high - render::kLossyHeadroomDb,
       0.4},
      {true, "loud.wav", {"--bits", "32f"}, "", kept, 0},
      {false, "soft.wav", {}, "ピークが -6〜-1 dBFS に入るよう音量を ", low, 0.05},
  };
  double floatPeak = 0, lowered = 0;
  test::LeftOutFormats leftOut;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.options.empty() ? "" : " " + c.options.back()));
    if (leftOut.skip(c.file)) continue;
    const std::string out = dir_ / c.file;
    const auto& [song, patterns] = c.loud ? loud : soft;
    std::vector<std::string> args = {song,          "-o",  out,          "--patterns", patterns,
                                     "--soundfont", font_, "--loudness", "off"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const test::RunResult r = test::runRender(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Decoded d = decode(out);
    const double peak = 20 * std::log10(d.peak(0, d.frames()));
    const size_t said = *c.said ? r.err.find(c.said) : std::string::npos;
    EXPECT_EQ(said != std::string::npos, *c.said != 0) << r.err;
    if (std::isnan(c.peakDbfs)) {
      floatPeak = peak;
      continue;
    }
    EXPECT_NEAR(peak, c.peakDbfs, c.within);
    if (c.loud && out.ends_with(".wav")) {
      EXPECT_NE(r.err.find(" dB 下げました"), std::string::npos) << r.err;
      lowered = std::stod(r.err.substr(said + std::string(c.said).size()));
    }
    if (!c.loud) {
      EXPECT_NE(r.err.find(" dB 上げました"), std::string::npos) << r.err;
    }
  }
  // The float file holds the samples past full scale, by what the 16-bit
  // one was lowered.
  EXPECT_GT(floatPeak, 0.0);
  EXPECT_NEAR(floatPeak - lowered, high, 0.15);
  if (leftOut.any()) GTEST_SKIP() << leftOut.reason();
}

TEST_F(WavExport, APracticeTrackPlaysItsRangeAndItsFasterChorus) {
  // Bars 2-3 twice with no count-in: bar 2, bar 3, the count bar before the
  // repeat, bars 2 and 3. The first two bars at 120 (1837.5 frames a tick),
  // the rest four rows up at 140 (1575 frames a tick).
  patterns::PatternBank bank;
  bank.slots[1].name = "whole notes";
  bank.slots[1].count = 4;
  bank.slots[1].steps[0] = 100;
  bank.slots[1].steps[48] = 100;
  song::Song s;
  s.settings.pattern = 1;
  s.settings.tempoIndex = 14;
  s.settings.endBar = 4;
  s.settings.playTo = 4;
  s.chart.cells[4] = chord(1);  // bar 2
  const std::string song = test::writeSong(dir_, "song.kov", s);
  const std::string patterns = test::writeBank(dir_, "bank", bank);
  const std::string out = dir_ / "practice.wav";

  const test::RunResult r =
      test::runRender({song, "-o", out, "--patterns", patterns, "--soundfont", font_, "--from", "2",
                       "--to", "3", "--choruses", "2", "--count-in", "0", "--tempo-step", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Wav w = readWav(test::readFile(out));
  // The release at tick 239: 96 ticks at 120, 143 at 140; then the tail.
  EXPECT_EQ(w.frames(), 96u * 18375 / 10 + 143u * 1575 + 88200);
  // Without a count-in the chord sounds from the first tick.
  EXPECT_GT(rms(w, 64, 4410), 100.0);
}

}  // namespace
}  // namespace kov::cli
