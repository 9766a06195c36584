#include "render/block_store.h"

#include <algorithm>
#include <cmath>

namespace kov::render {
namespace {

template <typename Sample>
void quantize(const float* left, const float* right, float inverse, Sample* out) {
  for (uint64_t i = 0; i < kBlockFrames; ++i) {
    out[2 * i] = static_cast<Sample>(roundToInt(left[i] * inverse));
    out[2 * i + 1] = static_cast<Sample>(roundToInt(right[i] * inverse));
  }
}

template <typename Sample>
void addScaled(const Sample* in, float scale, float* out) {
  for (uint64_t i = 0; i < 2 * kBlockFrames; ++i) out[i] += static_cast<float>(in[i]) * scale;
}

template <typename Sample>
void addScaledShared(const Sample* in, float scale, float* out, ChannelShare share, float* shared) {
  const float fromLeft = scale * share.left, fromRight = scale * share.right;
  for (uint64_t i = 0; i < kBlockFrames; ++i) {
    const auto left = static_cast<float>(in[2 * i]), right = static_cast<float>(in[2 * i + 1]);
    out[2 * i] += left * scale;
    out[2 * i + 1] += right * scale;
    shared[2 * i + 1] += left * fromLeft + right * fromRight;
  }
}

}  // namespace

float peakOf(const float* samples, size_t n) {
  float peak = 0;
  for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

void BlockStore::appendBlock(const float* left, const float* right) {
  const float peak = std::max(peakOf(left, kBlockFrames), peakOf(right, kBlockFrames));
  const bool narrow = peak < kNarrowPeak;
  const float scale = peak / (narrow ? 127.0f : 32767.0f);
  const float inverse = peak > 0 ? 1.0f / scale : 0.0f;
  constexpr size_t kSamples = 2 * kBlockFrames;
  if (narrow) {
    blocks_.push_back({scale, static_cast<uint32_t>(narrow_.size() / kSamples) | kNarrowBit});
    narrow_.resize(narrow_.size() + kSamples);
    quantize(left, right, inverse, narrow_.data() + narrow_.size() - kSamples);
  } else {
    blocks_.push_back({scale, static_cast<uint32_t>(wide_.size() / kSamples)});
    wide_.resize(wide_.size() + kSamples);
    quantize(left, right, inverse, wide_.data() + wide_.size() - kSamples);
  }
}

void BlockStore::moveTrimmedTo(BlockStore& kept, float silent) {
  size_t n = blocks_.size();
  while (n > 0 && blocks_[n - 1].peak() < silent) --n;
  size_t wide = 0, narrow = 0;
  for (size_t b = 0; b < n; ++b) (blocks_[b].narrow() ? narrow : wide) += 2 * kBlockFrames;
  kept.blocks_.assign(blocks_.begin(), blocks_.begin() + static_cast<ptrdiff_t>(n));
  kept.wide_.assign(wide_.begin(), wide_.begin() + static_cast<ptrdiff_t>(wide));
  kept.narrow_.assign(narrow_.begin(), narrow_.begin() + static_cast<ptrdiff_t>(narrow));
  reset();
}

void BlockStore::clear() {
  blocks_ = {};
  wide_ = {};
  narrow_ = {};
}

void BlockStore::reset() {
  blocks_.clear();
  wide_.clear();
  narrow_.clear();
}

void BlockStore::mixInto(uint64_t from, uint64_t count, float* out, float* shared,
                         ChannelShare share) const {
  for (uint64_t b = from; b < from + count; ++b, out += 2 * kBlockFrames) {
    const Block& block = blocks_[b];
    if (!share.none() && shared) {
      if (block.narrow()) {
        addScaledShared(narrow_.data() + block.first(), block.scale, out, share, shared);
      } else {
        addScaledShared(wide_.data() + block.first(), block.scale, out, share, shared);
      }
      shared += 2 * kBlockFrames;
    } else if (block.narrow()) {
      addScaled(narrow_.data() + block.first(), block.scale, out);
    } else {
      addScaled(wide_.data() + block.first(), block.scale, out);
    }
  }
}

}  // namespace kov::render
