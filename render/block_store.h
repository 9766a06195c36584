#pragma once

#include <array>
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
// scale. Where memory is short it can be kept coarser, though never coarser
// than 16-bit audio at full scale: 12-bit for blocks under kPeakFor12
// (about -24 dB), 8-bit under kPeakFor8 (about -48 dB) and 4-bit under
// kPeakFor4 (about -73 dB). A kept sound whose one channel is a part of the
// other all through (a voice panned anywhere, voices of one pan) keeps only
// the louder channel and that part.
class BlockStore {
 public:
  static constexpr float kNarrowPeak = 1.0f / 2048;
  static constexpr float kPeakFor12 = 2047.0f / 32767;
  static constexpr float kPeakFor8 = 127.0f / 32767;
  static constexpr float kPeakFor4 = 7.0f / 32767;

  uint64_t blocks() const { return blocks_.size(); }
  size_t bytes() const {
    return wide_.size() * sizeof(int16_t) + twelve_.size() + narrow_.size() + tiny_.size() +
           blocks_.size() * sizeof(Block);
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

  // Keeps each block in the narrowest width that the coarser rule allows;
  // returns the bytes it saved.
  size_t coarsen();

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
  // 16-bit samples, 12-bit ones two to three bytes, 8-bit ones and 4-bit
  // ones two to a byte, the first sample in the low bits.
  enum Width : uint32_t { k16 = 0, k12 = 1, k8 = 2, k4 = 3 };
  static constexpr uint32_t kWidthShift = 30;
  struct Block {
    float scale;
    uint32_t place;  // its number among the blocks of its width, the width in the top bits
    Width width() const { return static_cast<Width>(place >> kWidthShift); }
    // Where its samples start among those of its width.
    size_t first(size_t channels) const {
      return size_t{place & ((1u << kWidthShift) - 1)} * channels * kBlockFrames;
    }
    float peak() const;
  };
  static Width coarsest(float peak);
  // The elements of its width's store that so many samples take.
  static size_t stored(Width width, size_t samples);
  // The samples of each width in the first `n` blocks, `perBlock` a block.
  std::array<size_t, 4> samplesByWidth(size_t n, size_t perBlock) const;
  // Appends a block of channels_ interleaved samples within [-peak, peak].
  void put(const float* samples, float peak, Width width);
  // Calls `use` with the block's samples, as int16_t or int8_t (the 12-bit
  // and 4-bit ones unpacked).
  template <typename Use>
  void withSamples(const Block& block, Use&& use) const;
  // The part of the louder channel the other one is, or 2 when it is not
  // one, over the first `n` blocks.
  float quieterPart(size_t n, bool& leftLouder) const;
  void keepOneChannel(BlockStore& kept, size_t n, bool left, float part) const;

  size_t channels_ = 2;
  ChannelShare parts_{1, 1};
  std::vector<Block> blocks_;
  std::vector<int16_t> wide_;
  std::vector<uint8_t> twelve_;
  std::vector<int8_t> narrow_;
  std::vector<uint8_t> tiny_;
};

// Round to nearest for |x| < 2^22, without a call into the math library.
inline float roundToInt(float x) {
  constexpr float kMagic = 12582912.0f;  // 1.5 * 2^23
  return (x + kMagic) - kMagic;
}

float peakOf(const float* samples, size_t n);

}  // namespace kov::render
