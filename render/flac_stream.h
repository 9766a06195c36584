#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace kov::render {

// A FLAC stream coded with libFLAC on several threads at once. Every frame
// of a FLAC stream stands alone, so the audio is cut into parts of whole
// frames, each part is coded by an encoder of its own on a worker thread,
// and the parts' frames are renumbered into one stream, their checksums
// made anew, and written in order. The stream information at the start is
// filled in once everything has been coded: the number of samples, the
// smallest and largest frame, and the MD5 signature of the audio.
class FlacStream {
 public:
  // Writes `bytes` at `offset` of the output; false when that failed.
  using Sink = std::function<bool(uint64_t offset, std::string_view bytes)>;

  // 16 or 24 bits a sample, two channels.
  FlacStream(int sampleRate, int bits, Sink sink);
  ~FlacStream();
  FlacStream(const FlacStream&) = delete;
  FlacStream& operator=(const FlacStream&) = delete;

  // Interleaved stereo samples, each the integer of the stream's bits.
  // False once coding or writing has failed; nothing more is coded then.
  bool add(const int32_t* interleaved, size_t frames);
  // Codes what is left, waits for every part and fills in the stream
  // information.
  platform::ErrorCode finish();
  // What libFLAC said when it refused, "" otherwise.
  const std::string& encoderMessage() const;

  // Frames of audio in a frame of the stream, and in a part coded alone.
  static constexpr uint32_t kBlockSize = 4096;
  static constexpr uint32_t kPartBlocks = 16;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kov::render
