#include "render/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/error_codes.h"
#include "platform/text_file.h"
#include "render/block_store.h"
#include "render/chunk_worker.h"
#include "render/flac_stream.h"
#include "render/mixer.h"
#include "render/mp3_stream.h"

namespace kov::render {
namespace {

using platform::endsWithNoCase;

int sndfileFormat(const AudioEncoding& encoding) {
  const int pcm = encoding.samples == SampleFormat::kPcm24     ? SF_FORMAT_PCM_24
                  : encoding.samples == SampleFormat::kFloat32 ? SF_FORMAT_FLOAT
                                                               : SF_FORMAT_PCM_16;
  switch (encoding.format) {
    case AudioFormat::kWav:
      return SF_FORMAT_WAV | pcm;
    case AudioFormat::kFlac:
      return 0;  // coded by FlacStream, not libsndfile
    case AudioFormat::kOgg:
      return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case AudioFormat::kMp3:
      return 0;  // coded by Mp3Stream
    case AudioFormat::kOpus:
      return SF_FORMAT_OGG | SF_FORMAT_OPUS;
  }
  return 0;
}

}  // namespace

std::optional<AudioFormat> audioFormatOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  struct Name {
    std::string_view extension;
    AudioFormat format;
  };
  static constexpr Name kNames[] = {{".wav", AudioFormat::kWav},
                                    {".flac", AudioFormat::kFlac},
                                    {".ogg", AudioFormat::kOgg},
                                    {".mp3", AudioFormat::kMp3},
                                    {".opus", AudioFormat::kOpus}};
  for (const Name& n : kNames) {
    // A bare extension names no file.
    if (base.size() > n.extension.size() && endsWithNoCase(base, n.extension)) return n.format;
  }
  return std::nullopt;
}

bool isLossy(AudioFormat format) {
  return format == AudioFormat::kOgg || format == AudioFormat::kMp3 || format == AudioFormat::kOpus;
}

bool takesSampleFormat(AudioFormat format, SampleFormat samples) {
  switch (format) {
    case AudioFormat::kWav:
      return true;
    case AudioFormat::kFlac:
      return samples != SampleFormat::kFloat32;
    default:
      return samples == SampleFormat::kPcm16;  // the default stands for "not chosen"
  }
}

int requiredSampleRate(AudioFormat format) {
  return format == AudioFormat::kOpus ? 48000 : 0;
}

struct AudioFileWriter::Impl {
  platform::AtomicFile file;
  uint64_t position = 0;
  uint64_t length = 0;
  SNDFILE* sound = nullptr;
  // .flac and .mp3 are coded on several threads (see FlacStream and
  // Mp3Stream), every other format through libsndfile.
  std::unique_ptr<FlacStream> flac;
  std::vector<int32_t> flacSamples;
  std::unique_ptr<Mp3Stream> mp3;
  bool opened() const { return sound || flac || mp3; }
  AudioEncoding encoding;
  std::atomic<uint64_t> frames{0};
  platform::ErrorCode error = platform::kOk;
  std::string encoderMessage;
  Dither dither;
  std::vector<int16_t> pcm16;

  // The encoder codes on a thread of its own while the next part is
  // rendered. Once it has failed it codes nothing more, and `error` is then
  // its own, read by the caller. A .wav of whole steps is dithered there and
  // written out on a thread of its own again while the next part is
  // dithered: the steps go to libsndfile as ints, in their top bits (16-bit
  // steps shifted up), which it writes in the file's own width.
  std::unique_ptr<ChunkWorker<>> encoder;
  std::unique_ptr<ChunkWorker<int32_t>> steps;
  std::atomic<bool> failed{false};
  static constexpr size_t kMaxWaiting = 8;

  platform::ErrorCode encode(std::span<const float> interleaved);
  platform::ErrorCode writeSteps(std::span<const int32_t> part);
  // A thread for `work`, which does nothing more once anything has failed.
  template <typename T>
  std::unique_ptr<ChunkWorker<T>> startWorker(
      platform::ErrorCode (Impl::*work)(std::span<const T>)) {
    return std::make_unique<ChunkWorker<T>>(kMaxWaiting, [this, work](const std::vector<T>& part) {
      if (!failed.load(std::memory_order_relaxed) && (this->*work)(part) != platform::kOk) {
        failed.store(true, std::memory_order_release);
      }
    });
  }
  void startEncoder() {
    if (sound && !isLossy(encoding.format) && encoding.samples != SampleFormat::kFloat32) {
      steps = startWorker<int32_t>(&Impl::writeSteps);
    }
    encoder = startWorker<float>(&Impl::encode);
  }
  // Waits for everything added to be coded and written.
  void finishEncoder() {
    encoder->finish();
    if (steps) steps->finish();
  }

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
  // The file's own error when writing it failed, else the refusal of the
  // stream's encoder.
  platform::ErrorCode streamFailed() {
    if (file.error() != platform::kOk) return fail(file.error());
    encoderMessage = flac ? flac->encoderMessage() : mp3->encoderMessage();
    return fail(platform::kDeviceIo);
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
  if (flac) {
    flacSamples.resize(interleaved.size());
    if (encoding.samples == SampleFormat::kPcm24) {
      dither.to24(interleaved.data(), interleaved.size(), flacSamples.data());
      for (int32_t& v : flacSamples) v /= 256;  // the top three bytes
    } else {
      pcm16.resize(interleaved.size());
      dither.to16(interleaved.data(), interleaved.size(), pcm16.data());
      std::copy(pcm16.begin(), pcm16.end(), flacSamples.begin());
    }
    if (!flac->add(flacSamples.data(), static_cast<size_t>(count))) return streamFailed();
    written = count;
  } else if (mp3) {
    if (!mp3->add(interleaved.data(), static_cast<size_t>(count))) return streamFailed();
    written = count;
  } else if (isLossy(encoding.format) || encoding.samples == SampleFormat::kFloat32) {
    written = sf_writef_float(sound, interleaved.data(), count);
  } else {
    auto part = std::make_shared<std::vector<int32_t>>(interleaved.size());
    if (encoding.samples == SampleFormat::kPcm16) {
      pcm16.resize(interleaved.size());
      dither.to16(interleaved.data(), interleaved.size(), pcm16.data());
      std::transform(pcm16.begin(), pcm16.end(), part->begin(),
                     [](int16_t v) { return static_cast<int32_t>(v) * 65536; });
    } else {
      dither.to24(interleaved.data(), interleaved.size(), part->data());
    }
    steps->add(std::move(part));
    return platform::kOk;
  }
  if (written != count) return encoderFailed();
  frames += static_cast<uint64_t>(count);
  return platform::kOk;
}

platform::ErrorCode AudioFileWriter::Impl::writeSteps(std::span<const int32_t> part) {
  const auto count = static_cast<sf_count_t>(part.size() / 2);
  if (sf_writef_int(sound, part.data(), count) != count) return encoderFailed();
  frames += static_cast<uint64_t>(count);
  return platform::kOk;
}

AudioFileWriter::AudioFileWriter() : impl_(std::make_unique<Impl>()) {}

AudioFileWriter::~AudioFileWriter() {
  impl_->encoder.reset();  // what still waits is dropped
  impl_->steps.reset();
  if (impl_->sound) sf_close(impl_->sound);
}

platform::ErrorCode AudioFileWriter::open(const std::string& path, const AudioEncoding& encoding) {
  Impl& m = *impl_;
  if (m.opened() || m.error != platform::kOk) return m.fail(platform::kDeviceIo);
  m.encoding = encoding;
  if (const platform::ErrorCode code = m.file.open(path); code != platform::kOk)
    return m.fail(code);
  m.dither.restart();
  if (encoding.format == AudioFormat::kFlac) {
    const int bits = encoding.samples == SampleFormat::kPcm24 ? 24 : 16;
    m.flac = std::make_unique<FlacStream>(encoding.sampleRate, bits,
                                          [&m](uint64_t offset, std::string_view bytes) {
                                            return m.file.writeAt(offset, bytes) == platform::kOk;
                                          });
    m.startEncoder();
    return platform::kOk;
  }
  if (encoding.format == AudioFormat::kMp3) {
    // LAME's quality runs the other way, 0 the best.
    m.mp3 = std::make_unique<Mp3Stream>(encoding.sampleRate, 10 - encoding.quality,
                                        [&m](uint64_t offset, std::string_view bytes) {
                                          return m.file.writeAt(offset, bytes) == platform::kOk;
                                        });
    m.startEncoder();
    return platform::kOk;
  }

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
  if (isLossy(encoding.format)) {
    // libsndfile's level runs the other way: 0 is the best. Its Opus level
    // is a bitrate from about 500 kb/s down; the upper half of that range
    // is left out, so that a quality means about what it means for Vorbis.
    const double q = std::clamp(encoding.quality, 0.0, 10.0) / 10.0;
    double level = 1.0 - (encoding.format == AudioFormat::kOpus ? q / 2 : q);
    if (encoding.format != AudioFormat::kOgg) {
      int mode = SF_BITRATE_MODE_VARIABLE;
      sf_command(m.sound, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    }
    sf_command(m.sound, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  }
  m.startEncoder();
  return platform::kOk;
}

platform::ErrorCode AudioFileWriter::write(std::span<const float> interleaved) {
  Impl& m = *impl_;
  if (!m.opened()) return m.fail(platform::kDeviceIo);
  if (m.failed.load(std::memory_order_acquire)) return m.error;
  m.encoder->add(
      std::make_shared<const std::vector<float>>(interleaved.begin(), interleaved.end()));
  return platform::kOk;
}

platform::ErrorCode AudioFileWriter::finish() {
  Impl& m = *impl_;
  if (!m.opened()) return m.fail(platform::kDeviceIo);
  m.finishEncoder();
  if (m.flac || m.mp3) {
    const platform::ErrorCode coded = m.failed ? m.error
                                      : m.flac ? m.flac->finish()
                                               : m.mp3->finish();
    const bool failed = coded != platform::kOk && m.error == platform::kOk;
    if (failed) m.streamFailed();
    m.flac.reset();
    m.mp3.reset();
    if (m.error != platform::kOk) return m.error;
    return m.fail(m.file.commit());
  }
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
