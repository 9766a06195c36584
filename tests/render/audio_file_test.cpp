#include "render/audio_file.h"

#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/error_codes.h"
#include "render/mixer.h"

namespace kov::render {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kov-audio-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(path_), {}));
  }

 private:
  std::string path_;
};

struct Decoded {
  int rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<float> samples;  // interleaved
  size_t frames() const { return samples.size() / 2; }
};

Decoded decode(const std::string& path) {
  Decoded d;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
    return d;
  }
  d.rate = info.samplerate;
  d.channels = info.channels;
  d.format = info.format;
  std::vector<float> part(2 * 4096);
  for (sf_count_t n; (n = sf_readf_float(f, part.data(), 4096)) > 0;) {
    d.samples.insert(d.samples.end(), part.begin(), part.begin() + 2 * n);
  }
  sf_close(f);
  return d;
}

float peak(const std::vector<float>& s, size_t fromFrame, size_t toFrame) {
  float m = 0;
  for (size_t i = 2 * fromFrame; i < std::min(s.size(), 2 * toFrame); ++i) {
    m = std::max(m, std::fabs(s[i]));
  }
  return m;
}

// Half a second of silence, then half a second of a chord-like tone.
std::vector<float> signal(int rate) {
  const size_t half = static_cast<size_t>(rate) / 2;
  std::vector<float> s(4 * half, 0.0f);
  for (size_t i = half; i < 2 * half; ++i) {
    const double t = static_cast<double>(i) / rate;
    s[2 * i] = static_cast<float>(0.2 * std::sin(2 * M_PI * 261.6 * t) +
                                  0.1 * std::sin(2 * M_PI * 329.6 * t));
    s[2 * i + 1] = static_cast<float>(0.2 * std::sin(2 * M_PI * 392.0 * t));
  }
  return s;
}

// Two seconds of noise, which no coder can shrink much.
std::vector<float> noise(int rate) {
  std::vector<float> s(4 * static_cast<size_t>(rate));
  uint32_t x = 12345;
  for (float& v : s) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(x)) * (0.3f / 2147483648.0f);
  }
  return s;
}

platform::ErrorCode write(const std::string& path, const AudioEncoding& encoding,
                          const std::vector<float>& s) {
  AudioFileWriter w;
  if (const platform::ErrorCode rc = w.open(path, encoding); rc != platform::kOk) return rc;
  // In pieces of an odd size, as a render does not.
  for (size_t at = 0; at < s.size(); at += 2 * 1001) {
    const size_t n = std::min<size_t>(2 * 1001, s.size() - at);
    if (const platform::ErrorCode rc = w.write({s.data() + at, n}); rc != platform::kOk) return rc;
  }
  return w.finish();
}

TEST(AudioFile, EveryFormatDecodesToItsLengthSilentWhereTheSignalIs) {
  struct Case {
    const char* name;
    AudioFormat format;
    SampleFormat samples;
    int rate;
    int sndfileFormat;
    float silence;  // a lossy coder's pre-echo stays under this
  };
  const Case cases[] = {
      {"a.wav", AudioFormat::kWav, SampleFormat::kPcm16, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
       1e-4f},
      {"b.WAV", AudioFormat::kWav, SampleFormat::kPcm24, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_24,
       1e-6f},
      {"c.wav", AudioFormat::kWav, SampleFormat::kFloat32, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
       0.0f},
      {"d.flac", AudioFormat::kFlac, SampleFormat::kPcm16, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
       1e-4f},
      {"e.flac", AudioFormat::kFlac, SampleFormat::kPcm24, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
       1e-6f},
      {"f.ogg", AudioFormat::kOgg, SampleFormat::kPcm16, 44100, SF_FORMAT_OGG | SF_FORMAT_VORBIS,
       1e-3f},
      {"g.mp3", AudioFormat::kMp3, SampleFormat::kPcm16, 44100,
       SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1e-3f},
      {"h.opus", AudioFormat::kOpus, SampleFormat::kPcm16, 48000, SF_FORMAT_OGG | SF_FORMAT_OPUS,
       1e-3f},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(audioFormatOf(c.name), c.format);
    const std::vector<float> s = signal(c.rate);
    const std::string path = dir / c.name;
    ASSERT_EQ(write(path, {c.format, c.samples, c.rate, kDefaultQuality}, s), platform::kOk);
    const Decoded d = decode(path);
    EXPECT_EQ(d.format, c.sndfileFormat);
    EXPECT_EQ(d.rate, c.rate);
    EXPECT_EQ(d.channels, 2);
    EXPECT_NEAR(static_cast<double>(d.frames()), static_cast<double>(s.size() / 2), 1.0);
    const size_t half = static_cast<size_t>(c.rate) / 2;
    // Up to 20 ms before the tone a lossy coder may smear it.
    EXPECT_LE(peak(d.samples, 0, half - half / 25), c.silence);
    EXPECT_GT(peak(d.samples, half, 2 * half), 0.2f);
    EXPECT_LE(peak(d.samples, 2 * half + half / 25, 4 * half), c.silence);
  }
  EXPECT_EQ(dir.entries(), std::size(cases));  // no temporary left
}

TEST(AudioFile, PcmSamplesAreTheDitheredRenderAndFloatIsTheRenderItself) {
  TempFolder dir;
  const std::vector<float> s = signal(44100);
  ASSERT_EQ(write(dir / "16.wav", {AudioFormat::kWav, SampleFormat::kPcm16, 44100}, s),
            platform::kOk);
  ASSERT_EQ(write(dir / "16.flac", {AudioFormat::kFlac, SampleFormat::kPcm16, 44100}, s),
            platform::kOk);
  ASSERT_EQ(write(dir / "24.wav", {AudioFormat::kWav, SampleFormat::kPcm24, 44100}, s),
            platform::kOk);
  ASSERT_EQ(write(dir / "24.flac", {AudioFormat::kFlac, SampleFormat::kPcm24, 44100}, s),
            platform::kOk);
  ASSERT_EQ(write(dir / "32.wav", {AudioFormat::kWav, SampleFormat::kFloat32, 44100}, s),
            platform::kOk);

  // 16-bit: exactly what the dither makes of the render, in .wav and .flac.
  std::vector<int16_t> expected(s.size());
  Dither dither;
  dither.to16(s.data(), s.size(), expected.data());
  for (const char* name : {"16.wav", "16.flac"}) {
    SCOPED_TRACE(name);
    SF_INFO info{};
    SNDFILE* f = sf_open((dir / name).c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    std::vector<int16_t> got(s.size() + 2);
    EXPECT_EQ(sf_readf_short(f, got.data(), info.frames + 1), info.frames);
    sf_close(f);
    got.resize(s.size());
    EXPECT_EQ(got, expected);
  }
  // 24-bit: the same steps in .wav and .flac, as the dither made them.
  std::vector<int32_t> steps24(s.size());
  dither.restart();
  dither.to24(s.data(), s.size(), steps24.data());
  for (const char* name : {"24.wav", "24.flac"}) {
    SCOPED_TRACE(name);
    SF_INFO info{};
    SNDFILE* f = sf_open((dir / name).c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    std::vector<int32_t> got(s.size() + 2);
    EXPECT_EQ(sf_readf_int(f, got.data(), info.frames + 1), info.frames);
    sf_close(f);
    got.resize(s.size());
    EXPECT_EQ(got, steps24);
  }
  const Decoded f32 = decode(dir / "32.wav");
  EXPECT_EQ(f32.samples, s);
  const Decoded p24 = decode(dir / "24.wav");
  ASSERT_EQ(p24.samples.size(), s.size());
  float worst = 0;
  for (size_t i = 0; i < s.size(); ++i) worst = std::max(worst, std::fabs(p24.samples[i] - s[i]));
  // Half a step of rounding, one of dither and the float's own rounding.
  EXPECT_LE(worst, 2.0f / 8388608);
  EXPECT_GT(worst, 0.0f);
}

TEST(AudioFile, LossyQualityTradesSizeForFidelity) {
  TempFolder dir;
  for (const AudioFormat format : {AudioFormat::kOgg, AudioFormat::kMp3, AudioFormat::kOpus}) {
    const int rate = requiredSampleRate(format) != 0 ? requiredSampleRate(format) : 44100;
    const std::vector<float> s = noise(rate);
    ASSERT_EQ(write(dir / "low", {format, SampleFormat::kPcm16, rate, 1}, s), platform::kOk);
    ASSERT_EQ(write(dir / "high", {format, SampleFormat::kPcm16, rate, 9}, s), platform::kOk);
    EXPECT_LT(fs::file_size(dir / "low") * 3 / 2, fs::file_size(dir / "high"))
        << static_cast<int>(format);
  }
}

TEST(AudioFile, AFailedWriteLeavesNoFileAndKeepsAnEarlierOne) {
  TempFolder dir;
  const std::vector<float> s = noise(44100);
  EXPECT_EQ(write(dir / "no/out.flac", {AudioFormat::kFlac}, s), platform::kPathNotFound);

  // A file size limit stops the encoder half way: the error is the full
  // disk's, and the earlier file stays as it was.
  for (const char* name : {"full.wav", "full.flac", "full.ogg", "full.mp3", "full.opus"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    { std::ofstream(path) << "earlier"; }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{20000, 20000};
      setrlimit(RLIMIT_FSIZE, &limit);
      const AudioFormat format = *audioFormatOf(name);
      const int rate = requiredSampleRate(format) != 0 ? requiredSampleRate(format) : 44100;
      _exit(platform::number(write(path, {format, SampleFormat::kPcm16, rate, 10}, s)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), platform::number(platform::kDiskFull));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
  }
  EXPECT_EQ(dir.entries(), 5u);
}

}  // namespace
}  // namespace kov::render
