#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/note_plan.h"

namespace kov::render {

// A part of each channel of a stereo sound.
struct ChannelShare {
  float left = 0, right = 0;
  bool none() const { return left == 0 && right == 0; }
  bool operator==(const ChannelShare&) const = default;
};

// A rendered sound kept in memory, block by block, with a scale for each
// block so that a quiet tail keeps as many significant bits as the attack:
// 16-bit stereo, and 8-bit for blocks under kNarrowPeak (about -66 dB),
// where the rounding error of 8 bits still stays some 120 dB under full
// scale. A kept sound whose one channel is a part of the other all through
// (a voice panned anywhere, voices of one pan) keeps only the louder
// channel and that part.
class BlockStore {
 public:
  static constexpr float kNarrowPeak = 1.0f / 2048;

  uint64_t blocks() const { return blocks_.size(); }
  size_t bytes() const {
    return wide_.size() * sizeof(int16_t) + narrow_.size() + blocks_.size() * sizeof(Block);
  }
  // Whether one channel is kept, and then what each channel is of it.
  bool mono() const { return channels_ == 1; }
  ChannelShare monoParts() const { return parts_; }

  // kBlockFrames frames of each channel.
  void appendBlock(const float* left, const float* right);

  // Moves this store into `kept`, of the exact size, without the blocks at
  // the end whose peak is under `silent`, and as one channel where the
  // other is a part of it to within one step of each block; this one keeps
  // its room for the next sound.
  void moveTrimmedTo(BlockStore& kept, float silent);

  // Empties the store and gives its memory back.
  void clear();
  // Empties the store and keeps its memory.
  void reset();

  // Adds blocks [from, from + count) into interleaved stereo at `out`,
  // and, when `share` is not nothing, that part of the left and of the
  // right channel into the right channel of `shared` (interleaved stereo
  // too).
  void mixInto(uint64_t from, uint64_t count, float* out, float* shared = nullptr,
               ChannelShare share = {}) const;

 private:
  struct Block {
    float scale;
    uint32_t place;  // its number among the blocks of its width
    bool narrow;     // 8-bit, else 16-bit
    float peak() const { return scale * (narrow ? 127.0f : 32767.0f); }
  };
  // Calls `use` with the block's samples, as int16_t or int8_t.
  template <typename Use>
  void withSamples(const Block& block, Use&& use) const {
    const size_t at = size_t{block.place} * channels_ * kBlockFrames;
    if (block.narrow) {
      use(narrow_.data() + at);
    } else {
      use(wide_.data() + at);
    }
  }
  // The part of the louder channel the other one is, or 2 when it is not
  // one, over the first `n` blocks.
  float quieterPart(size_t n, bool& leftLouder) const;

  size_t channels_ = 2;
  ChannelShare parts_{1, 1};
  std::vector<Block> blocks_;
  std::vector<int16_t> wide_;
  std::vector<int8_t> narrow_;
};

// Round to nearest for |x| < 2^22, without a call into the math library.
inline float roundToInt(float x) {
  constexpr float kMagic = 12582912.0f;  // 1.5 * 2^23
  return (x + kMagic) - kMagic;
}

float peakOf(const float* samples, size_t n);

}  // namespace kov::render
