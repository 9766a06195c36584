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

// The blocks [from, to) of the chunk's strikes, into its outputs, which
// start at the chunk's first block.
void Mixer::mixBlocks(const Chunk& c, uint64_t from, uint64_t to) const {
  const size_t offset = (from - c.start) * 2 * kBlockFrames;
  float* const* buses = buses_.data() + c.firstBus;
  float* const out = buses[0] + offset;
  float* const sends = c.sendsOut ? c.sendsOut + offset : nullptr;
  for (size_t i = c.firstStrike; i < c.endStrike; ++i) {
    const Strike& s = order_[i];
    mixPart(s.startBlock, *s.store, from, to, buses[s.routing.bus] + offset, sends,
            s.routing.chorus);
    if (s.sends && sends) mixPart(s.startBlock, *s.sends, from, to, sends);
    if (s.firstBlock && s.startBlock >= from && s.startBlock < to) {
      const size_t at = (s.startBlock - from) * 2 * kBlockFrames;
      const float* add = s.firstBlock->data();
      for (size_t j = 0; j < 2 * kBlockFrames; ++j) out[at + j] += add[j];
      if (sends) {
        for (size_t j = 0; j < 2 * kBlockFrames; ++j) sends[at + j] += add[2 * kBlockFrames + j];
      }
    }
  }
}

void Mixer::queue(uint64_t chunkStart, uint64_t chunkEnd, std::span<float* const> buses,
                  float* sendsOut) {
  Chunk c{chunkStart, chunkEnd, buses_.size(), sendsOut, order_.size(), 0};
  buses_.insert(buses_.end(), buses.begin(), buses.end());
  // The strikes in the order they are added in, each ended one's place
  // taken by the last (so the order in which the next chunk adds them).
  for (size_t i = 0; i < strikes_.size();) {
    Strike& s = strikes_[i];
    order_.push_back(s);
    uint64_t end = s.startBlock + s.store->blocks();
    if (s.sends) end = std::max(end, s.startBlock + s.sends->blocks());
    if (s.firstBlock) end = std::max(end, s.startBlock + 1);
    if (end <= chunkEnd) {
      ending_.push_back(s.tag);
      s = std::move(strikes_.back());
      strikes_.pop_back();
    } else {
      ++i;
    }
  }
  c.endStrike = order_.size();
  chunks_.push_back(c);
}

void Mixer::flush(const std::function<void(size_t tag)>& ended) {
  // Parts of the chunks' blocks, as many as keep the gang busy; below
  // so many strikes in all the work is done before the gang wakes.
  constexpr uint64_t kPartBlocks = 16;
  constexpr size_t kWorthSharing = 256;
  struct Part {
    size_t chunk;
    uint64_t from, to;
  };
  std::vector<Part> parts;
  for (size_t i = 0; i < chunks_.size(); ++i) {
    const Chunk& c = chunks_[i];
    for (uint64_t from = c.start; from < c.end; from += kPartBlocks) {
      parts.push_back({i, from, std::min(c.end, from + kPartBlocks)});
    }
  }
  const auto mixPartOf = [&](size_t i) {
    const Part& p = parts[i];
    mixBlocks(chunks_[p.chunk], p.from, p.to);
  };
  if (gang_ && order_.size() >= kWorthSharing) {
    gang_->run(parts.size(), mixPartOf);
  } else {
    for (size_t i = 0; i < parts.size(); ++i) mixPartOf(i);
  }
  chunks_.clear();
  buses_.clear();
  order_.clear();
  // The tags go out after the sounds are mixed: `ended` may free them.
  for (const size_t tag : ending_) ended(tag);
  ending_.clear();
}

void Mixer::clear() {
  strikes_.clear();
  chunks_.clear();
  buses_.clear();
  order_.clear();
  ending_.clear();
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
