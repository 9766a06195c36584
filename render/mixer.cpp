#include "render/mixer.h"

#include <algorithm>
#include <cmath>

namespace kov::render {

namespace {

void mixPart(uint64_t startBlock, const BlockStore& store, uint64_t chunkStart, uint64_t chunkEnd,
             float* out, float* shared = nullptr, ChannelShare share = {}) {
  const uint64_t from = std::max(chunkStart, startBlock);
  const uint64_t to = std::min(chunkEnd, startBlock + store.blocks());
  if (to > from) {
    const size_t at = (from - chunkStart) * 2 * kBlockFrames;
    store.mixInto(from - startBlock, to - from, out + at, shared ? shared + at : nullptr, share);
  }
}

}  // namespace

void Mixer::strike(uint64_t startBlock, const BlockStore& store, const BlockStore* sends,
                   std::shared_ptr<const FirstBlock> firstBlock, size_t tag,
                   StrikeRouting routing) {
  strikes_.push_back({startBlock, &store, sends, std::move(firstBlock), tag, routing});
}

void Mixer::mix(uint64_t chunkStart, uint64_t chunkEnd, std::span<float* const> buses,
                float* sendsOut, const std::function<void(size_t tag)>& ended) {
  float* const out = buses[0];
  for (size_t i = 0; i < strikes_.size();) {
    const Strike& s = strikes_[i];
    uint64_t end = s.startBlock + s.store->blocks();
    mixPart(s.startBlock, *s.store, chunkStart, chunkEnd, buses[s.routing.bus], sendsOut,
            s.routing.chorus);
    if (s.sends) {
      end = std::max(end, s.startBlock + s.sends->blocks());
      if (sendsOut) mixPart(s.startBlock, *s.sends, chunkStart, chunkEnd, sendsOut);
    }
    if (s.firstBlock) {
      end = std::max(end, s.startBlock + 1);
      if (s.startBlock >= chunkStart && s.startBlock < chunkEnd) {
        const size_t at = (s.startBlock - chunkStart) * 2 * kBlockFrames;
        const float* add = s.firstBlock->data();
        for (size_t j = 0; j < 2 * kBlockFrames; ++j) out[at + j] += add[j];
        if (sendsOut) {
          for (size_t j = 0; j < 2 * kBlockFrames; ++j)
            sendsOut[at + j] += add[2 * kBlockFrames + j];
        }
      }
    }
    if (end <= chunkEnd) {
      const size_t tag = s.tag;
      strikes_[i] = std::move(strikes_.back());
      strikes_.pop_back();
      ended(tag);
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
