#include "render/mixer.h"

#include <algorithm>
#include <cmath>

namespace kov::render {

void Mixer::strike(uint64_t startBlock, const BlockStore& store, size_t tag) {
  strikes_.push_back({startBlock, &store, tag});
}

void Mixer::mix(uint64_t chunkStart, uint64_t chunkEnd, float* out,
                const std::function<void(size_t tag)>& ended) {
  for (size_t i = 0; i < strikes_.size();) {
    const Strike s = strikes_[i];
    const uint64_t end = s.startBlock + s.store->blocks();
    const uint64_t from = std::max(chunkStart, s.startBlock);
    const uint64_t to = std::min(chunkEnd, end);
    if (to > from) {
      s.store->mixInto(from - s.startBlock, to - from,
                       out + (from - chunkStart) * 2 * kBlockFrames);
    }
    if (end <= chunkEnd) {
      strikes_[i] = strikes_.back();
      strikes_.pop_back();
      ended(s.tag);
    } else {
      ++i;
    }
  }
}

float Dither::next() {
  // The difference of two uniform values, the two halves of one draw.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  const auto high = static_cast<float>(state_ >> 16);
  const auto low = static_cast<float>(state_ & 0xFFFF);
  return (high - low) * (1.0f / 65536.0f);
}

void Dither::to16(const float* in, size_t samples, int16_t* out) {
  for (size_t i = 0; i < samples; ++i) {
    const float v = std::clamp(in[i] * 32767.0f + next(), -32768.0f, 32767.0f);
    out[i] = static_cast<int16_t>(roundToInt(v));
  }
}

void Dither::to24(const float* in, size_t samples, int32_t* out) {
  for (size_t i = 0; i < samples; ++i) {
    const double v =
        std::clamp(static_cast<double>(in[i]) * 8388607.0 + next(), -8388608.0, 8388607.0);
    out[i] = static_cast<int32_t>(std::lrint(v)) * 256;
  }
}

}  // namespace kov::render
