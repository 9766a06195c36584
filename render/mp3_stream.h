#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace kov::render {

// An MP3 stream (MPEG Layer III, stereo, variable bitrate) coded with LAME
// on several threads at once. The frames are coded without the bit
// reservoir, so that each holds all of its own audio; then the audio is cut
// into parts of whole frames and each part is coded by an encoder of its
// own, which starts a few frames early and stops a few frames late so that
// its filter banks and its psychoacoustic model run in as they would in one
// long encode. Only the part's own frames are kept, and they fall on the
// frame grid of one encoder for the whole stream. The stream starts with a
// LAME information frame: frame and byte counts, the seek table, the
// encoder's delay and padding, which players drop for gapless playback, and
// the checksums.
class Mp3Stream {
 public:
  // Writes `bytes` at `offset` of the output; false when that failed.
  using Sink = std::function<bool(uint64_t offset, std::string_view bytes)>;

  // `vbrQuality` is LAME's, 0 (best) to 9.999.
  Mp3Stream(int sampleRate, double vbrQuality, Sink sink);
  ~Mp3Stream();
  Mp3Stream(const Mp3Stream&) = delete;
  Mp3Stream& operator=(const Mp3Stream&) = delete;

  // Interleaved stereo samples, full scale at 1.0. False once coding or
  // writing has failed; nothing more is coded then.
  bool add(const float* interleaved, size_t frames);
  // Codes what is left, waits for every part and fills in the information
  // frame.
  platform::ErrorCode finish();
  // What LAME said when it refused, "" otherwise.
  const std::string& encoderMessage() const;

  // MP3 frames in a part coded alone, and those coded before and after it
  // only to run the encoder in.
  static constexpr size_t kPartFrames = 48;
  static constexpr size_t kLeadFrames = 4;
  static constexpr size_t kTailFrames = 3;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kov::render
