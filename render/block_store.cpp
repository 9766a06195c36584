#include "render/block_store.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kov::render {
namespace {

// `inverse` is one over the block's scale. With a peak of 0.5 in 8 bits it is 254, so a sample of
// 0.125 gives 31.75 and is kept as 32. The caller's peak must bound the samples, or the cast
// leaves the range of `Sample`.
template <typename Sample>
void quantize(const float* in, size_t samples, float inverse, Sample* out) {
  for (size_t i = 0; i < samples; ++i) out[i] = static_cast<Sample>(roundToInt(in[i] * inverse));
}

// Adds a block, one channel or two, at `left` and `right` to the two
// channels of `out`, and with kShared `fromLeft` of the left and
// `fromRight` of the right into the right channel of `shared`; its left is
// given nothing (a zero added), so that the loop runs over whole frames, as
// vector code.
template <size_t kChannels, bool kShared, typename Sample>
void addBlock(const Sample* __restrict in, float left, float right, float* __restrict out,
              float fromLeft, float fromRight, float* __restrict shared) {
  for (uint64_t i = 0; i < kBlockFrames; ++i) {
    const auto l = static_cast<float>(in[kChannels * i]);
    const auto r = static_cast<float>(in[kChannels * i + kChannels - 1]);
    out[2 * i] += l * left;
    out[2 * i + 1] += r * right;
    if constexpr (kShared) {
      shared[2 * i] += l * 0.0f;
      shared[2 * i + 1] += l * fromLeft + r * fromRight;
    }
  }
}

// Adds the block's left energy, cross product and right energy to the running totals. The loop
// works on whole steps, and the squared scale comes in once at the end, which makes blocks of
// different scales comparable.
template <typename Sample>
void sums(const Sample* in, double scale, double& ll, double& lr, double& rr) {
  double a = 0, b = 0, c = 0;
  for (uint64_t i = 0; i < kBlockFrames; ++i) {
    const double l = in[2 * i], r = in[2 * i + 1];
    a += l * l;
    b += l * r;
    c += r * r;
  }
  const double s2 = scale * scale;
  ll += a * s2;
  lr += b * s2;
  rr += c * s2;
}

// Whether `y` is `part` of `x` in every frame of the block to within one
// step of it.
template <typename Sample>
bool withinAStep(const Sample* in, bool leftLouder, float part) {
  const size_t x = leftLouder ? 0 : 1, y = 1 - x;
  for (uint64_t i = 0; i < kBlockFrames; ++i) {
    // Both channels have the block's scale, so it cancels and the error is counted in steps. With
    // a part of 0.5 and x at 100, a y of 51 is off by 1 and passes, 52 is off by 2 and fails.
    const float off = static_cast<float>(in[2 * i + y]) - part * static_cast<float>(in[2 * i + x]);
    if (std::fabs(off) > 1.0f) return false;
  }
  return true;
}

template <typename Sample>
void copyChannel(const Sample* in, size_t channel, Sample* out) {
  for (uint64_t i = 0; i < kBlockFrames; ++i) out[i] = in[2 * i + channel];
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
  std::array<float, 2 * kBlockFrames> both;
  for (uint64_t i = 0; i < kBlockFrames; ++i) {
    both[2 * i] = left[i];
    both[2 * i + 1] = right[i];
  }
  const auto put = [&](auto& kept) {
    blocks_.push_back({scale, static_cast<uint32_t>(kept.size() / both.size()), narrow});
    kept.resize(kept.size() + both.size());
    quantize(both.data(), both.size(), inverse, kept.data() + kept.size() - both.size());
  };
  if (narrow) {
    put(narrow_);
  } else {
    put(wide_);
  }
}

// Fits the quieter channel as a multiple of the louder by least squares, then checks the fit in
// every block. Left 100 and 40 with right 50 and 20 give 5800 / 11600 = 0.5. The louder channel is
// the divisor, so a real part lies within [-1, 1], negative for opposite phase, and 2 can stand
// for none.
float BlockStore::quieterPart(size_t n, bool& leftLouder) const {
  constexpr float kNone = 2;
  if (channels_ != 2) return kNone;
  double ll = 0, lr = 0, rr = 0;
  for (size_t b = 0; b < n; ++b) {
    const Block& block = blocks_[b];
    withSamples(block, [&](const auto* in) { sums(in, block.scale, ll, lr, rr); });
  }
  leftLouder = ll >= rr;
  const double xx = leftLouder ? ll : rr;
  // No blocks, or only silence: there is nothing to divide by, and the sound stays stereo.
  if (xx <= 0) return kNone;
  const auto part = static_cast<float>(lr / xx);
  for (size_t b = 0; b < n; ++b) {
    bool fits = true;
    withSamples(blocks_[b], [&](const auto* in) { fits = withinAStep(in, leftLouder, part); });
    if (!fits) return kNone;
  }
  return part;
}

void BlockStore::moveTrimmedTo(BlockStore& kept, float silent) {
  size_t n = blocks_.size();
  while (n > 0 && blocks_[n - 1].peak() < silent) --n;
  kept.blocks_.assign(blocks_.begin(), blocks_.begin() + static_cast<ptrdiff_t>(n));
  size_t wide = 0, narrow = 0;  // blocks of each width kept
  for (size_t b = 0; b < n; ++b) (blocks_[b].narrow ? narrow : wide)++;
  bool leftLouder = true;
  const float part = quieterPart(n, leftLouder);
  if (std::fabs(part) <= 1) {
    const size_t channel = leftLouder ? 0 : 1;
    kept.wide_.resize(wide * kBlockFrames);
    kept.narrow_.resize(narrow * kBlockFrames);
    for (size_t b = 0; b < n; ++b) {
      const Block& block = blocks_[b];
      const size_t from = size_t{block.place} * 2 * kBlockFrames;
      const size_t to = size_t{block.place} * kBlockFrames;
      if (block.narrow) {
        copyChannel(narrow_.data() + from, channel, kept.narrow_.data() + to);
      } else {
        copyChannel(wide_.data() + from, channel, kept.wide_.data() + to);
      }
    }
    kept.channels_ = 1;
    kept.parts_ = leftLouder ? ChannelShare{1, part} : ChannelShare{part, 1};
  } else {
    kept.wide_.assign(wide_.begin(),
                      wide_.begin() + static_cast<ptrdiff_t>(wide * 2 * kBlockFrames));
    kept.narrow_.assign(narrow_.begin(),
                        narrow_.begin() + static_cast<ptrdiff_t>(narrow * 2 * kBlockFrames));
    kept.channels_ = channels_;
    kept.parts_ = parts_;
  }
  reset();
}

void BlockStore::clear() {
  // Assigning {} would keep the room: swapping with new vectors frees it.
  std::vector<Block>().swap(blocks_);
  std::vector<int16_t>().swap(wide_);
  std::vector<int8_t>().swap(narrow_);
  channels_ = 2;
  parts_ = {1, 1};
}

void BlockStore::reset() {
  blocks_.clear();
  wide_.clear();
  narrow_.clear();
  channels_ = 2;
  parts_ = {1, 1};
}

// The render's innermost loop: on processors with AVX2 it runs on their
// wider vectors, with the same products and sums (no fused multiply-add),
// so the same samples come out.
__attribute__((target_clones("avx2", "default"))) void BlockStore::mixInto(
    uint64_t from, uint64_t count, float* out, float* shared, ChannelShare share) const {
  const bool sharing = !share.none() && shared;
  for (uint64_t b = from; b < from + count; ++b, out += 2 * kBlockFrames) {
    const Block& block = blocks_[b];
    // One channel kept: `parts_` says what each output channel is of it.
    const float left = block.scale * parts_.left, right = block.scale * parts_.right;
    const float fromLeft = left * share.left, fromRight = right * share.right;
    withSamples(block, [&](const auto* in) {
      if (channels_ == 1 && sharing) {
        addBlock<1, true>(in, left, right, out, fromLeft, fromRight, shared);
      } else if (channels_ == 1) {
        addBlock<1, false>(in, left, right, out, fromLeft, fromRight, shared);
      } else if (sharing) {
        addBlock<2, true>(in, left, right, out, fromLeft, fromRight, shared);
      } else {
        addBlock<2, false>(in, left, right, out, fromLeft, fromRight, shared);
      }
    });
    if (sharing) shared += 2 * kBlockFrames;
  }
}

}  // namespace kov::render
