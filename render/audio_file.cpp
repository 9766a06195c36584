#include "render/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/error_codes.h"
#include "platform/text_file.h"
#include "render/mixer.h"
#include "render/ordered_tasks.h"

namespace kov::render {
namespace {

using platform::endsWithNoCase;

// One row for each format, in the order of AudioFormat.
struct FormatRow {
  std::string_view extension;
  int sndfile;  // its container and coder; a lossless one takes a sample width
  bool lossy;
  int rate;  // the one rate it codes, 0 for any
  bool inBuild;
};
constexpr FormatRow kFormats[] = {
    {".wav", SF_FORMAT_WAV, false, 0, true},
    {".flac", SF_FORMAT_FLAC, false, 0, KOV_WITH_FLAC},
    {".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true, 0, KOV_WITH_VORBIS},
    {".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, true, 0, KOV_WITH_MP3},
    {".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, true, 48000, KOV_WITH_OPUS},
};

const FormatRow& rowOf(AudioFormat format) {
  return kFormats[static_cast<size_t>(format)];
}

int sndfileFormat(const AudioEncoding& encoding) {
  const FormatRow& row = rowOf(encoding.format);
  if (row.lossy) return row.sndfile;
  return row.sndfile | (encoding.samples == SampleFormat::kPcm24     ? SF_FORMAT_PCM_24
                        : encoding.samples == SampleFormat::kFloat32 ? SF_FORMAT_FLOAT
                                                                     : SF_FORMAT_PCM_16);
}

}  // namespace

std::optional<AudioFormat> audioFormatOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    // A bare extension names no file.
    const std::string_view extension = kFormats[i].extension;
    if (base.size() > extension.size() && endsWithNoCase(base, extension)) {
      return static_cast<AudioFormat>(i);
    }
  }
  return std::nullopt;
}

bool isLossy(AudioFormat format) {
  return rowOf(format).lossy;
}

bool takesSampleFormat(AudioFormat format, SampleFormat samples) {
  // For a lossy format the default stands for "not chosen".
  if (isLossy(format)) return samples == SampleFormat::kPcm16;
  return format == AudioFormat::kWav || samples != SampleFormat::kFloat32;
}

int requiredSampleRate(AudioFormat format) {
  return rowOf(format).rate;
}

bool formatInBuild(AudioFormat format) {
  return rowOf(format).inBuild;
}

std::string audioExtensionsInBuild() {
  std::string out;
  for (const FormatRow& row : kFormats) {
    if (row.inBuild) out += (out.empty() ? "" : " ") + std::string(row.extension);
  }
  return out;
}

struct AudioFileWriter::Impl {
  platform::AtomicFile file;
  uint64_t position = 0;
  uint64_t length = 0;
  SNDFILE* sound = nullptr;
  AudioEncoding encoding;
  std::atomic<uint64_t> frames{0};
  platform::ErrorCode error = platform::kOk;
  std::string encoderMessage;
  Dither dither;
  std::vector<int16_t> pcm16;
  std::vector<int32_t> steps;

  // The samples are dithered and coded beside the caller, a part at a time
  // and in order, while the next part is gathered. Once coding has failed
  // it codes nothing more, and `error` is then its own, read by the caller.
  std::vector<float> gathering;
  std::atomic<bool> failed{false};
  static constexpr size_t kPartSamples = 2 * 32768;
  OrderedTasks coder{4};

  platform::ErrorCode encode(std::span<const float> interleaved);
  void handOn() {
    coder.add([this, part = std::move(gathering)] {
      if (!failed.load(std::memory_order_relaxed) && encode(part) != platform::kOk) {
        failed.store(true, std::memory_order_release);
      }
    });
    gathering = {};
    gathering.reserve(kPartSamples);
  }
  void setQuality();

  // libsndfile's file access, on the temporary file.
  static sf_count_t fileLength(void* self) {
    return static_cast<sf_count_t>(static_cast<Impl*>(self)->length);
  }
  static sf_count_t seek(sf_count_t offset, int whence, void* self) {
    Impl& m = *static_cast<Impl*>(self);
    const auto base = whence == SEEK_CUR   ? static_cast<sf_count_t>(m.position)
                      : whence == SEEK_END ? static_cast<sf_count_t>(m.length)
                                           : 0;
    m.position = static_cast<uint64_t>(std::max<sf_count_t>(0, base + offset));
    return static_cast<sf_count_t>(m.position);
  }
  static sf_count_t read(void* out, sf_count_t count, void* self) {
    Impl& m = *static_cast<Impl*>(self);
    const size_t n = m.file.readAt(m.position, static_cast<char*>(out), static_cast<size_t>(count));
    m.position += n;
    return static_cast<sf_count_t>(n);
  }
  static sf_count_t write(const void* in, sf_count_t count, void* self) {
    Impl& m = *static_cast<Impl*>(self);
    const std::string_view bytes(static_cast<const char*>(in), static_cast<size_t>(count));
    if (m.file.writeAt(m.position, bytes) != platform::kOk) return 0;
    m.position += bytes.size();
    m.length = std::max(m.length, m.position);
    return count;
  }
  static sf_count_t tell(void* self) {
    return static_cast<sf_count_t>(static_cast<Impl*>(self)->position);
  }

  platform::ErrorCode fail(platform::ErrorCode code) {
    if (error == platform::kOk) error = code;
    return error;
  }
  // The file's own error when writing it failed, else the encoder's refusal.
  platform::ErrorCode encoderFailed() {
    if (file.error() != platform::kOk) return fail(file.error());
    if (encoderMessage.empty()) encoderMessage = sf_strerror(sound);
    return fail(platform::kDeviceIo);
  }
};

platform::ErrorCode AudioFileWriter::Impl::encode(std::span<const float> interleaved) {
  const auto count = static_cast<sf_count_t>(interleaved.size() / 2);
  sf_count_t written = 0;
  if (isLossy(encoding.format) || encoding.samples == SampleFormat::kFloat32) {
    written = sf_writef_float(sound, interleaved.data(), count);
  } else {
    // Whole steps go to libsndfile as ints, in their top bits (16-bit steps
    // shifted up), which it writes in the file's own width unchanged.
    steps.resize(interleaved.size());
    if (encoding.samples == SampleFormat::kPcm16) {
      pcm16.resize(interleaved.size());
      dither.to16(interleaved.data(), interleaved.size(), pcm16.data());
      std::transform(pcm16.begin(), pcm16.end(), steps.begin(),
                     [](int16_t v) { return static_cast<int32_t>(v) * 65536; });
    } else {
      dither.to24(interleaved.data(), interleaved.size(), steps.data());
    }
    written = sf_writef_int(sound, steps.data(), count);
  }
  if (written != count) return encoderFailed();
  frames += static_cast<uint64_t>(count);
  return platform::kOk;
}

// libsndfile's levels run the other way: 0 is the best. Its Opus and MP3
// levels are bitrates, Opus's from about 500 kb/s down: the upper half of
// that range is left out, so that a quality means about what it means for
// Vorbis. MP3 is coded at a variable bitrate, as Opus is.
void AudioFileWriter::Impl::setQuality() {
  const double q = std::clamp(encoding.quality, 0.0, 10.0) / 10.0;
  double level = 1.0 - (encoding.format == AudioFormat::kOpus ? q / 2 : q);
  if (encoding.format != AudioFormat::kOgg) {
    int mode = SF_BITRATE_MODE_VARIABLE;
    sf_command(sound, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
  }
  sf_command(sound, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
}

AudioFileWriter::AudioFileWriter() : impl_(std::make_unique<Impl>()) {}

AudioFileWriter::~AudioFileWriter() {
  impl_->coder.finish();
  if (impl_->sound) sf_close(impl_->sound);
}

platform::ErrorCode AudioFileWriter::open(const std::string& path, const AudioEncoding& encoding) {
  Impl& m = *impl_;
  if (m.sound || m.error != platform::kOk) return m.fail(platform::kDeviceIo);
  m.encoding = encoding;
  if (const platform::ErrorCode code = m.file.open(path); code != platform::kOk)
    return m.fail(code);
  m.dither.restart();
  SF_INFO info{};
  info.samplerate = encoding.sampleRate;
  info.channels = 2;
  info.format = sndfileFormat(encoding);
  static SF_VIRTUAL_IO io = {&Impl::fileLength, &Impl::seek, &Impl::read, &Impl::write,
                             &Impl::tell};
  m.sound = sf_open_virtual(&io, SFM_WRITE, &info, &m);
  if (!m.sound) {
    m.encoderMessage = sf_strerror(nullptr);
    return m.encoderFailed();
  }
  if (isLossy(encoding.format)) m.setQuality();
  return platform::kOk;
}

platform::ErrorCode AudioFileWriter::write(std::span<const float> interleaved) {
  Impl& m = *impl_;
  if (!m.sound) return m.fail(platform::kDeviceIo);
  if (m.failed.load(std::memory_order_acquire)) return m.error;
  m.gathering.insert(m.gathering.end(), interleaved.begin(), interleaved.end());
  if (m.gathering.size() >= Impl::kPartSamples) m.handOn();
  return platform::kOk;
}

platform::ErrorCode AudioFileWriter::finish() {
  Impl& m = *impl_;
  if (!m.sound) return m.fail(platform::kDeviceIo);
  if (!m.gathering.empty()) m.handOn();
  m.coder.finish();
  // Closing writes what the encoder still holds and the final header.
  const int closed = sf_close(m.sound);
  m.sound = nullptr;
  if (m.file.error() != platform::kOk) return m.fail(m.file.error());
  if (closed != 0) {
    m.encoderMessage = sf_error_number(closed);
    return m.fail(platform::kDeviceIo);
  }
  if (m.error != platform::kOk) return m.error;
  return m.fail(m.file.commit());
}

uint64_t AudioFileWriter::frames() const {
  return impl_->frames.load();
}
const std::string& AudioFileWriter::encoderMessage() const {
  return impl_->encoderMessage;
}

}  // namespace kov::render
