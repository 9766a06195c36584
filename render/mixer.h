#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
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
  Mixer() = default;
  // Waits for the chunks in flight, if any.
  ~Mixer() { settle(); }
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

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

  // Adds the blocks [chunkStart, chunkEnd) of every strike into the output
  // of its bus in `buses` (the first: the mix), and of their sends into
  // `sendsOut` (when not null), interleaved stereo starting at chunkStart,
  // then drops each strike that has ended by chunkEnd after calling
  // `ended(tag)`.
  void mix(uint64_t chunkStart, uint64_t chunkEnd, std::span<float* const> buses, float* sendsOut,
           const std::function<void(size_t tag)>& ended) {
    queue(chunkStart, chunkEnd, buses, sendsOut);
    flush(ended);
  }
  // The same in two steps, so that many chunks are mixed at once: queue()
  // takes the chunk's strikes as they stand and drops those that end in it
  // (its outputs must stay in place until the flush), flush() mixes every
  // chunk queued (after landing those in flight), then calls `ended` for
  // the strikes dropped. Strikes struck after a chunk is queued do not
  // sound in it.
  void queue(uint64_t chunkStart, uint64_t chunkEnd, std::span<float* const> buses,
             float* sendsOut);
  void flush(const std::function<void(size_t tag)>& ended);
  // The flush in two steps, its mixing on the helpers alone in
  // between, while the caller strikes and queues the next chunks: until
  // land(), the outputs and the stores of the chunks in flight must stay
  // as they are, and settle() waits for their mixing alone. A launch comes
  // after the landing of the one before.
  void launch();
  void settle();
  void land(const std::function<void(size_t tag)>& ended);

  size_t sounding() const { return strikes_.size(); }
  // Drops every strike, and the chunks queued unmixed (after those in
  // flight are mixed).
  void clear();

  // Flushes of many strikes are mixed on `helpers` threads besides the
  // caller (none: on the caller alone), each some of the chunks' blocks:
  // the same sums, each sample's strikes added in the same order.
  void share(size_t helpers) { helpers_ = helpers; }

 private:
  struct Strike {
    uint64_t startBlock;
    const BlockStore* store;
    const BlockStore* sends;
    std::shared_ptr<const FirstBlock> firstBlock;
    size_t tag;
    StrikeRouting routing;
  };
  // A chunk queued: its blocks, outputs and strikes in order_.
  struct Chunk {
    uint64_t start, end;
    size_t firstBus;  // in buses_
    float* sendsOut;
    size_t firstStrike, endStrike;
  };
  // Chunks queued, and what they are mixed from and into.
  struct Batch {
    std::vector<Chunk> chunks;
    std::vector<float*> buses;
    std::vector<Strike> order;   // each chunk's strikes as they are added
    std::vector<size_t> ending;  // the tags of those that end in them
    void clear();
  };
  // Parts of the chunks' blocks, as many as keep the helpers busy.
  struct Part {
    size_t chunk;
    uint64_t from, to;
  };
  static void mixBlocks(const Batch& b, const Chunk& c, uint64_t from, uint64_t to);
  // Whether the batch is worth the helpers, and its parts.
  bool split(const Batch& b, std::vector<Part>& parts) const;

  std::vector<Strike> strikes_;
  Batch queued_;
  Batch flying_;  // launched, not yet landed
  std::vector<Part> flyingParts_;
  std::atomic<size_t> nextPart_{0};
  std::vector<std::future<void>> helping_;
  // Mixes parts of the flying batch until none is left.
  void mixParts();
  bool inFlight_ = false;
  size_t helpers_ = 0;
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
