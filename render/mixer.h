#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "render/block_store.h"

namespace kov::render {

// How a strike is mixed besides its renderings: `bus`, the output its sound
// goes to (see Mixer::mix()); `chorus`, the part of its channels that it
// sends to the chorus, when it keeps no sends of its own.
struct StrikeRouting {
  size_t bus = 0;
  ChannelShare chorus;
};

// Sounds kept renderings wherever they are struck, one chunk of the output
// at a time.
class Mixer {
 public:
  // `store` sounds from block `startBlock` on, and its effect sends
  // `sends`, if any, with it; both must stay in place until the strike has
  // been mixed to its end. `tag` is handed back then.
  void strike(uint64_t startBlock, const BlockStore& store, size_t tag) {
    strike(startBlock, store, nullptr, nullptr, tag);
  }
  // `firstBlock`, when given, is added to the first block of the strike:
  // kBlockFrames interleaved stereo frames for `out`, then as many for
  // `sendsOut`.
  using FirstBlock = std::array<float, 4 * kBlockFrames>;
  void strike(uint64_t startBlock, const BlockStore& store, const BlockStore* sends,
              std::shared_ptr<const FirstBlock> firstBlock, size_t tag, StrikeRouting routing = {});

  // Adds the blocks [chunkStart, chunkEnd) of every strike into `out`, and
  // of their sends into `sendsOut` (when not null), interleaved stereo
  // starting at chunkStart, then drops each strike that has ended by
  // chunkEnd after calling `ended(tag)`.
  // `buses` holds the output of each bus, `out` the first.
  void mix(uint64_t chunkStart, uint64_t chunkEnd, std::span<float* const> buses, float* sendsOut,
           const std::function<void(size_t tag)>& ended);
  void mix(uint64_t chunkStart, uint64_t chunkEnd, float* out, float* sendsOut,
           const std::function<void(size_t tag)>& ended) {
    float* const buses[1] = {out};
    mix(chunkStart, chunkEnd, buses, sendsOut, ended);
  }
  void mix(uint64_t chunkStart, uint64_t chunkEnd, float* out,
           const std::function<void(size_t tag)>& ended) {
    mix(chunkStart, chunkEnd, out, nullptr, ended);
  }

  size_t sounding() const { return strikes_.size(); }
  void clear() { strikes_.clear(); }

 private:
  struct Strike {
    uint64_t startBlock;
    const BlockStore* store;
    const BlockStore* sends;
    std::shared_ptr<const FirstBlock> firstBlock;
    size_t tag;
    StrikeRouting routing;
  };
  std::vector<Strike> strikes_;
};

// Float samples to whole steps with triangular dither of up to one step
// either way. The dither runs the same sequence from every restart, so the
// same mix always gives the same file.
class Dither {
 public:
  void restart() { state_ = kSeed; }
  void to16(const float* in, size_t samples, int16_t* out);
  // 24-bit steps, in the top three bytes of each int.
  void to24(const float* in, size_t samples, int32_t* out);

 private:
  static constexpr uint32_t kSeed = 0x9E3779B9u;
  float next();
  uint32_t state_ = kSeed;
};

}  // namespace kov::render
