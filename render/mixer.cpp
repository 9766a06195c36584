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
void Mixer::mixBlocks(const Batch& batch, const Chunk& c, uint64_t from, uint64_t to) {
  const size_t offset = (from - c.start) * 2 * kBlockFrames;
  float* const* buses = batch.buses.data() + c.firstBus;
  float* const out = buses[0] + offset;
  float* const sends = c.sendsOut ? c.sendsOut + offset : nullptr;
  for (size_t i = c.firstStrike; i < c.endStrike; ++i) {
    const Strike& s = batch.order[i];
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

void Mixer::Batch::clear() {
  chunks.clear();
  buses.clear();
  order.clear();
  ending.clear();
}

void Mixer::queue(uint64_t chunkStart, uint64_t chunkEnd, std::span<float* const> buses,
                  float* sendsOut) {
  Batch& q = queued_;
  Chunk c{chunkStart, chunkEnd, q.buses.size(), sendsOut, q.order.size(), 0};
  q.buses.insert(q.buses.end(), buses.begin(), buses.end());
  // The strikes in the order they are added in, each ended one's place
  // taken by the last (so the order in which the next chunk adds them).
  for (size_t i = 0; i < strikes_.size();) {
    Strike& s = strikes_[i];
    q.order.push_back(s);
    uint64_t end = s.startBlock + s.store->blocks();
    if (s.sends) end = std::max(end, s.startBlock + s.sends->blocks());
    if (s.firstBlock) end = std::max(end, s.startBlock + 1);
    if (end <= chunkEnd) {
      q.ending.push_back(s.tag);
      s = std::move(strikes_.back());
      strikes_.pop_back();
    } else {
      ++i;
    }
  }
  c.endStrike = q.order.size();
  q.chunks.push_back(c);
}

bool Mixer::split(const Batch& batch, std::vector<Part>& parts) const {
  // Below so many strikes in all the work is done before a helper starts.
  constexpr uint64_t kPartBlocks = 16;
  constexpr size_t kWorthSharing = 256;
  parts.clear();
  for (size_t i = 0; i < batch.chunks.size(); ++i) {
    const Chunk& c = batch.chunks[i];
    for (uint64_t from = c.start; from < c.end; from += kPartBlocks) {
      parts.push_back({i, from, std::min(c.end, from + kPartBlocks)});
    }
  }
  return helpers_ > 0 && batch.order.size() >= kWorthSharing;
}

void Mixer::flush(const std::function<void(size_t tag)>& ended) {
  land(ended);
  launch();
  land(ended);  // the caller joins in the mixing
}

void Mixer::launch() {
  std::swap(flying_, queued_);
  queued_.clear();
  inFlight_ = true;
  nextPart_ = 0;
  if (!split(flying_, flyingParts_)) {
    mixParts();
    return;
  }
  for (size_t i = 0; i < helpers_; ++i) {
    helping_.push_back(std::async(std::launch::async, [this] { mixParts(); }));
  }
}

void Mixer::mixParts() {
  for (size_t i = nextPart_++; i < flyingParts_.size(); i = nextPart_++) {
    const Part& p = flyingParts_[i];
    mixBlocks(flying_, flying_.chunks[p.chunk], p.from, p.to);
  }
}

void Mixer::settle() {
  if (helping_.empty()) return;
  mixParts();  // the caller takes the parts not yet taken
  for (std::future<void>& h : helping_) h.get();
  helping_.clear();
}

void Mixer::land(const std::function<void(size_t tag)>& ended) {
  if (!inFlight_) return;
  settle();
  inFlight_ = false;
  for (const size_t tag : flying_.ending) ended(tag);
  flying_.clear();
}

void Mixer::clear() {
  settle();
  inFlight_ = false;
  strikes_.clear();
  queued_.clear();
  flying_.clear();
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
