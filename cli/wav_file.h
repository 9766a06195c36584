#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/atomic_file.h"

namespace kov::cli {

// A 16-bit stereo PCM WAV file, streamed through an AtomicFile: the header
// goes first with room for the sizes, which finish() fills in once the last
// frame is known.
class WavFile {
 public:
  static constexpr int kChannels = 2;
  static constexpr int kBitsPerSample = 16;
  static constexpr int kHeaderBytes = 44;

  explicit WavFile(int sampleRate) : sampleRate_(sampleRate) {}

  // Error codes of platform/error_codes.h.
  int open(const std::string& path);
  // Interleaved frames, left first.
  void writeFrames(std::span<const int16_t> interleaved);
  int finish();

  uint64_t frames() const { return frames_; }

  // The 44-byte header of a file holding `frames` frames.
  static std::string header(int sampleRate, uint64_t frames);

 private:
  void flush();

  int sampleRate_;
  platform::AtomicFile file_;
  std::string pending_;
  uint64_t frames_ = 0;
};

}  // namespace kov::cli
