#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace kov::render {

// The audio files an export writes, chosen by the name's extension (in
// this order in audio_file.cpp's table).
enum class AudioFormat { kWav, kFlac, kOgg, kMp3, kOpus };

// How the samples of a .wav or .flac are stored; the lossy formats encode
// from float and take no choice.
enum class SampleFormat { kPcm16, kPcm24, kFloat32 };

inline constexpr double kDefaultQuality = 6;  // of 0..10, for the lossy formats

struct AudioEncoding {
  AudioFormat format = AudioFormat::kWav;
  SampleFormat samples = SampleFormat::kPcm16;
  int sampleRate = 44100;
  double quality = kDefaultQuality;
};

// .wav, .flac, .ogg, .mp3 or .opus in any case; nullopt for any other name.
std::optional<AudioFormat> audioFormatOf(std::string_view path);
bool isLossy(AudioFormat format);
bool takesSampleFormat(AudioFormat format, SampleFormat samples);
// The one rate the format takes, 0 when it takes any: Opus codes 48 kHz.
int requiredSampleRate(AudioFormat format);
// False for a format this build was configured without (KOV_WITH_FLAC,
// KOV_WITH_VORBIS, KOV_WITH_MP3, KOV_WITH_OPUS); .wav is always there.
bool formatInBuild(AudioFormat format);
// The extensions of the audio exports this build has, ".wav" first.
std::string audioExtensionsInBuild();

// An audio file written through libsndfile, streamed under a temporary
// name beside the target and renamed into place by finish(); until then an
// earlier file of that name stays as it was, and a file never finished is
// removed. The first error sticks.
class AudioFileWriter {
 public:
  AudioFileWriter();
  ~AudioFileWriter();
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  platform::ErrorCode open(const std::string& path, const AudioEncoding& encoding);
  // Interleaved stereo frames, full scale at 1.0. 16 and 24-bit samples get
  // triangular dither of one step; 16-bit files take the same dither
  // sequence from every open, so the same render gives the same file.
  // They are coded on a thread beside the caller's while it goes on: an
  // error shows from a later write() on, and always from finish().
  platform::ErrorCode write(std::span<const float> interleaved);
  platform::ErrorCode finish();

  // Coded so far; all that was written once finish() has returned.
  uint64_t frames() const;
  // What the encoder said when it refused, for the message; "" otherwise.
  const std::string& encoderMessage() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kov::render
