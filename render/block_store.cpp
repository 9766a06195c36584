/*
 * Quantizes float audio block by block into 16, 12, 8 or 4-bit steps, each block with a scale of
 * its own, and mixes it back into float buffers. Each width has its own vector, and a block's
 * record holds the scale, the width and the block's number within that width, so blocks must be
 * appended in order and offsets follow from the channel count. New audio enters through
 * appendBlock() and put(); coarsen() decodes and puts again, while moveTrimmedTo() copies the
 * stored steps without rounding them a second time. Reading goes through withSamples(), which
 * unpacks the packed widths first.
 */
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

// Runs over both channels of a stereo block. `__restrict` promises that input and output do not
// overlap, here and in the variants below, where `out` and `shared` must be separate buffers too.
template <typename Sample>
void addScaled(const Sample* __restrict in, float scale, float* __restrict out) {
  for (uint64_t i = 0; i < 2 * kBlockFrames; ++i) out[i] += static_cast<float>(in[i]) * scale;
}

// The shared part goes to the right channel of `shared` only; the left is
// given nothing (a zero added), so that the loop runs over whole frames,
// as vector code.
template <typename Sample>
void addScaledShared(const Sample* __restrict in, float scale, float* __restrict out,
                     ChannelShare share, float* __restrict shared) {
  const float fromLeft = scale * share.left, fromRight = scale * share.right;
  for (uint64_t i = 0; i < kBlockFrames; ++i) {
    const auto left = static_cast<float>(in[2 * i]), right = static_cast<float>(in[2 * i + 1]);
    out[2 * i] += left * scale;
    out[2 * i + 1] += right * scale;
    shared[2 * i] += left * 0.0f;
    shared[2 * i + 1] += left * fromLeft + right * fromRight;
  }
}

// One channel kept: `parts` says what each output channel is of it.
template <typename Sample>
void addScaledMono(const Sample* __restrict in, float scale, ChannelShare parts,
                   float* __restrict out) {
  // For a sound whose right channel is half the left, `parts` is {1, 0.5}: a step of 100 at scale
  // 0.001 adds 0.1 on the left and 0.05 on the right.
  const float left = scale * parts.left, right = scale * parts.right;
  for (uint64_t i = 0; i < kBlockFrames; ++i) {
    const auto v = static_cast<float>(in[i]);
    out[2 * i] += v * left;
    out[2 * i + 1] += v * right;
  }
}

template <typename Sample>
void addScaledMonoShared(const Sample* __restrict in, float scale, ChannelShare parts,
                         float* __restrict out, ChannelShare share, float* __restrict shared) {
  const float left = scale * parts.left, right = scale * parts.right;
  // Both output channels are multiples of the one kept, so their shares fold into a single factor:
  // parts {1, 0.5} with share {0.2, 0.2} give 0.3 times the scale.
  const float both = left * share.left + right * share.right;
  for (uint64_t i = 0; i < kBlockFrames; ++i) {
    const auto v = static_cast<float>(in[i]);
    out[2 * i] += v * left;
    out[2 * i + 1] += v * right;
    shared[2 * i] += v * 0.0f;
    shared[2 * i + 1] += v * both;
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

// Steps each side of zero of each width.
constexpr std::array<float, 4> kLevels = {32767.0f, 2047.0f, 127.0f, 7.0f};

// Samples within [-2047, 2047] two to three bytes, the first in the low
// twelve bits.
void pack12(const int16_t* in, size_t samples, uint8_t* out) {
  // Works on pairs, so an odd last sample would be left out: a block's count must be even, also
  // when only one channel is kept.
  for (size_t i = 0; i < samples / 2; ++i) {
    const auto a = static_cast<uint32_t>(static_cast<uint16_t>(in[2 * i])) & 0xFFF;
    const auto b = static_cast<uint32_t>(static_cast<uint16_t>(in[2 * i + 1])) & 0xFFF;
    // 1 and -2 become 0x001 and 0xFFE, together 0xFFE001, stored as the bytes 01 E0 FF.
    const uint32_t both = a | (b << 12);
    out[3 * i] = static_cast<uint8_t>(both);
    out[3 * i + 1] = static_cast<uint8_t>(both >> 8);
    out[3 * i + 2] = static_cast<uint8_t>(both >> 16);
  }
}

void unpack12(const uint8_t* in, size_t samples, int16_t* out) {
  for (size_t i = 0; i < samples / 2; ++i) {
    const uint32_t both =
        in[3 * i] | (uint32_t{in[3 * i + 1]} << 8) | (uint32_t{in[3 * i + 2]} << 16);
    // The shift left puts the sample's sign bit at the top of the 16 bits, so that the shift back
    // fills the upper bits with it.
    out[2 * i] = static_cast<int16_t>(static_cast<int16_t>(both << 4) >> 4);
    // After the shift by 8 the second sample already lies in the top twelve bits; the mask drops
    // what is left of the first one below it.
    out[2 * i + 1] = static_cast<int16_t>(static_cast<int16_t>((both >> 8) & 0xFFF0) >> 4);
  }
}

// Samples within [-7, 7] two to a byte, the first in the low half.
void pack(const int8_t* in, size_t samples, uint8_t* out) {
  for (size_t i = 0; i < samples / 2; ++i) {
    // -3 and 5 become 0x5D. The mask keeps the sign bits of the first sample out of the second
    // one's half.
    out[i] = static_cast<uint8_t>((static_cast<uint8_t>(in[2 * i]) & 0x0F) |
                                  (static_cast<uint8_t>(in[2 * i + 1]) << 4));
  }
}

void unpack(const uint8_t* in, size_t samples, int8_t* out) {
  for (size_t i = 0; i < samples / 2; ++i) {
    // The low half is moved up first, so that its own sign is extended: 0x5D gives 0xD0, which
    // shifts back to -3.
    out[2 * i] = static_cast<int8_t>(static_cast<int8_t>(in[i] << 4) >> 4);
    out[2 * i + 1] = static_cast<int8_t>(static_cast<int8_t>(in[i]) >> 4);
  }
}

// One channel of a stereo block of packed samples, packed again.
template <typename Sample, typename Unpack, typename Pack>
void copyPackedChannel(const uint8_t* in, size_t channel, uint8_t* out, Unpack unpackAll,
                       Pack packAll) {
  std::array<Sample, 2 * kBlockFrames> both;
  std::array<Sample, kBlockFrames> one;
  unpackAll(in, both.size(), both.data());
  copyChannel(both.data(), channel, one.data());
  packAll(one.data(), one.size(), out);
}

}  // namespace

// Undoes the division in put(), so it gives the peak the block was stored with, to within
// rounding, and 0 for a silent block.
float BlockStore::Block::peak() const {
  return scale * kLevels[width()];
}

// Counts elements, not bytes: 128 samples take 128 elements as 16-bit or 8-bit, 192 as 12-bit and
// 64 as 4-bit.
size_t BlockStore::stored(Width width, size_t samples) {
  switch (width) {
    case k12:
      return samples / 2 * 3;
    case k4:
      return samples / 2;
    default:
      return samples;
  }
}

std::array<size_t, 4> BlockStore::samplesByWidth(size_t n, size_t perBlock) const {
  std::array<size_t, 4> samples{};
  for (size_t b = 0; b < n; ++b) samples[blocks_[b].width()] += perBlock;
  return samples;
}

// For the packed widths the pointer given to `use` is to a local buffer, so it must not be kept
// after the call. `use` has to accept both sample types.
template <typename Use>
void BlockStore::withSamples(const Block& block, Use&& use) const {
  const size_t at = block.first(channels_);
  // 12-bit and 4-bit samples unpacked to steps of `Step`.
  const auto unpacked = [&]<typename Step>(const std::vector<uint8_t>& kept, Step, auto unpackAll) {
    std::array<Step, 2 * kBlockFrames> samples;
    unpackAll(kept.data() + stored(block.width(), at), channels_ * kBlockFrames, samples.data());
    use(static_cast<const Step*>(samples.data()));
  };
  switch (block.width()) {
    case k16:
      use(wide_.data() + at);
      return;
    case k12:
      unpacked(twelve_, int16_t{}, unpack12);
      return;
    case k8:
      use(narrow_.data() + at);
      return;
    case k4:
      unpacked(tiny_, int8_t{}, unpack);
      return;
  }
}

float peakOf(const float* samples, size_t n) {
  float peak = 0;
  for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

void BlockStore::appendBlock(const float* left, const float* right) {
  std::array<float, 2 * kBlockFrames> both;
  for (uint64_t i = 0; i < kBlockFrames; ++i) {
    both[2 * i] = left[i];
    both[2 * i + 1] = right[i];
  }
  const float peak = std::max(peakOf(left, kBlockFrames), peakOf(right, kBlockFrames));
  // Only these two widths are chosen while a sound is being rendered; the packed ones come from
  // coarsen().
  put(both.data(), peak, peak < kNarrowPeak ? k8 : k16);
}

// Each limit is the peak at which the narrower width's step reaches 1/32767. A peak of 0.05 gets
// 12 bits, with a step of about 0.000024; in 8 bits the step would be about 0.0004.
BlockStore::Width BlockStore::coarsest(float peak) {
  return peak < kPeakFor4 ? k4 : peak < kPeakFor8 ? k8 : peak < kPeakFor12 ? k12 : k16;
}

void BlockStore::put(const float* samples, float peak, Width width) {
  const size_t n = channels_ * kBlockFrames;
  const float scale = peak / kLevels[width];
  // A silent block has scale 0, and its inverse would be infinite, turning the zeros into NaN.
  const float inverse = peak > 0 ? 1.0f / scale : 0.0f;
  // Its number among the blocks of its width, from the size of their store.
  const auto place = [width, n](size_t storedBefore) {
    // The third 8-bit block gets number 2 with width 2 in the top two bits. The number has the 30
    // bits below them.
    return static_cast<uint32_t>(storedBefore / stored(width, n)) |
           (uint32_t{width} << kWidthShift);
  };
  // 16-bit and 8-bit samples as they are.
  const auto whole = [&](auto& kept) {
    // The place comes from the size before the resize below.
    blocks_.push_back({scale, place(kept.size())});
    kept.resize(kept.size() + n);
    quantize(samples, n, inverse, kept.data() + kept.size() - n);
  };
  // 12-bit and 4-bit ones as steps of `Step`, then packed.
  const auto packed = [&]<typename Step>(std::vector<uint8_t>& kept, Step, auto packAll) {
    blocks_.push_back({scale, place(kept.size())});
    std::array<Step, 2 * kBlockFrames> steps;
    quantize(samples, n, inverse, steps.data());
    const size_t size = stored(width, n);
    kept.resize(kept.size() + size);
    packAll(steps.data(), n, kept.data() + kept.size() - size);
  };
  switch (width) {
    case k16:
      whole(wide_);
      return;
    case k12:
      packed(twelve_, int16_t{}, pack12);
      return;
    case k8:
      whole(narrow_);
      return;
    case k4:
      packed(tiny_, int8_t{}, pack);
      return;
  }
}

size_t BlockStore::coarsen() {
  const size_t before = bytes();
  BlockStore out;
  // Set before the first put(), which takes the size of a block from it.
  out.channels_ = channels_;
  out.parts_ = parts_;
  out.blocks_.reserve(blocks_.size());
  const size_t n = channels_ * kBlockFrames;
  std::array<float, 2 * kBlockFrames> samples;
  for (const Block& block : blocks_) {
    withSamples(block, [&](const auto* in) {
      for (size_t i = 0; i < n; ++i) samples[i] = static_cast<float>(in[i]) * block.scale;
    });
    // The samples stay within the block's peak.
    const float peak = block.peak();
    out.put(samples.data(), peak, coarsest(peak));
  }
  // Gives back the room left over from growing. bytes() counts sizes and not capacity, so this
  // does not show in the result.
  out.wide_.shrink_to_fit();
  out.twelve_.shrink_to_fit();
  out.narrow_.shrink_to_fit();
  out.tiny_.shrink_to_fit();
  *this = std::move(out);
  return before - bytes();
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

void BlockStore::keepOneChannel(BlockStore& kept, size_t n, bool left, float part) const {
  const std::array<size_t, 4> samples = samplesByWidth(n, kBlockFrames);
  kept.wide_.resize(samples[k16]);
  kept.twelve_.resize(stored(k12, samples[k12]));
  kept.narrow_.resize(samples[k8]);
  kept.tiny_.resize(stored(k4, samples[k4]));
  const size_t channel = left ? 0 : 1;
  for (size_t b = 0; b < n; ++b) {
    const Block& block = blocks_[b];
    // A block keeps its number, only the channel count changes: number 3 is read from 6 *
    // kBlockFrames and written to 3 * kBlockFrames. The records copied into `kept` therefore stay
    // valid, and so do their scales, as the steps are unchanged.
    const size_t from = block.first(2), to = block.first(1);
    switch (block.width()) {
      case k16:
        copyChannel(wide_.data() + from, channel, kept.wide_.data() + to);
        break;
      case k12:
        copyPackedChannel<int16_t>(twelve_.data() + stored(k12, from), channel,
                                   kept.twelve_.data() + stored(k12, to), unpack12, pack12);
        break;
      case k8:
        copyChannel(narrow_.data() + from, channel, kept.narrow_.data() + to);
        break;
      case k4:
        copyPackedChannel<int8_t>(tiny_.data() + stored(k4, from), channel,
                                  kept.tiny_.data() + stored(k4, to), unpack, pack);
        break;
    }
  }
  kept.channels_ = 1;
  kept.parts_ = left ? ChannelShare{1, part} : ChannelShare{part, 1};
}

// `kept` must be another store, since this one is emptied at the end.
void BlockStore::moveTrimmedTo(BlockStore& kept, float silent) {
  // Only the end is trimmed: a quiet block with a louder one after it stays. `n` may reach 0.
  size_t n = blocks_.size();
  while (n > 0 && blocks_[n - 1].peak() < silent) --n;
  kept.blocks_.assign(blocks_.begin(), blocks_.begin() + static_cast<ptrdiff_t>(n));
  bool leftLouder = true;
  const float part = quieterPart(n, leftLouder);
  if (std::fabs(part) <= 1) {
    keepOneChannel(kept, n, leftLouder, part);
  } else {
    const std::array<size_t, 4> samples = samplesByWidth(n, 2 * kBlockFrames);
    // Blocks were appended in order, so the first `n` fill the front of each width's vector, and
    // copying that much takes exactly their samples.
    const auto upTo = [&samples](Width w) { return static_cast<ptrdiff_t>(stored(w, samples[w])); };
    kept.wide_.assign(wide_.begin(), wide_.begin() + upTo(k16));
    kept.twelve_.assign(twelve_.begin(), twelve_.begin() + upTo(k12));
    kept.narrow_.assign(narrow_.begin(), narrow_.begin() + upTo(k8));
    kept.tiny_.assign(tiny_.begin(), tiny_.begin() + upTo(k4));
    kept.channels_ = channels_;
    kept.parts_ = parts_;
  }
  reset();
}

void BlockStore::clear() {
  // Assigning {} would keep the room: swapping with new vectors frees it.
  std::vector<Block>().swap(blocks_);
  std::vector<int16_t>().swap(wide_);
  std::vector<uint8_t>().swap(twelve_);
  std::vector<int8_t>().swap(narrow_);
  std::vector<uint8_t>().swap(tiny_);
  channels_ = 2;
  parts_ = {1, 1};
}

void BlockStore::reset() {
  blocks_.clear();
  wide_.clear();
  twelve_.clear();
  narrow_.clear();
  tiny_.clear();
  // After a store of one channel this must go back to two, or put() would take only half of what
  // appendBlock() interleaves.
  channels_ = 2;
  parts_ = {1, 1};
}

// The render's innermost loop: on processors with AVX2 it runs on their
// wider vectors, with the same products and sums (no fused multiply-add),
// so the same samples come out.
__attribute__((target_clones("avx2", "default"))) void BlockStore::mixInto(
    uint64_t from, uint64_t count, float* out, float* shared, ChannelShare share) const {
  // The blocks asked for must exist, and `out` must have room for all of them. Without a share or
  // a buffer for it, `shared` is neither written nor advanced.
  const bool sharing = !share.none() && shared;
  for (uint64_t b = from; b < from + count; ++b, out += 2 * kBlockFrames) {
    const Block& block = blocks_[b];
    withSamples(block, [&](const auto* in) {
      if (channels_ == 1) {
        if (sharing) {
          addScaledMonoShared(in, block.scale, parts_, out, share, shared);
        } else {
          addScaledMono(in, block.scale, parts_, out);
        }
      } else if (sharing) {
        addScaledShared(in, block.scale, out, share, shared);
      } else {
        addScaled(in, block.scale, out);
      }
    });
    if (sharing) shared += 2 * kBlockFrames;
  }
}

}  // namespace kov::render
