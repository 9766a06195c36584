#include "render/mixer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace kov::render {
namespace {

// Blocks of a constant value each: 0.5, 0.25, 0.125.
BlockStore steps() {
  BlockStore store;
  for (const float v : {0.5f, 0.25f, 0.125f}) {
    std::array<float, kBlockFrames> b;
    b.fill(v);
    store.appendBlock(b.data(), b.data());
  }
  return store;
}

TEST(Mixer, SoundsEachStrikeFromItsBlockAcrossChunksAndEndsItOnce) {
  const BlockStore store = steps();
  Mixer mixer;
  mixer.strike(1, store, 7);
  mixer.strike(2, store, 8);
  // Chunks of two blocks; the value of each block of the output.
  std::vector<float> blocks;
  std::vector<std::pair<uint64_t, size_t>> ended;  // chunk, tag
  for (uint64_t chunk = 0; chunk < 6; chunk += 2) {
    std::vector<float> out(2 * 2 * kBlockFrames, 0.0f);
    float* const buses[] = {out.data()};
    mixer.mix(chunk, chunk + 2, buses, nullptr,
              [&](size_t tag) { ended.emplace_back(chunk, tag); });
    for (size_t b = 0; b < 2; ++b) {
      const float v = out[b * 2 * kBlockFrames];
      for (size_t i = 0; i < 2 * kBlockFrames; ++i) ASSERT_EQ(out[b * 2 * kBlockFrames + i], v);
      blocks.push_back(v);
    }
  }
  EXPECT_EQ(blocks, (std::vector<float>{0, 0.5f, 0.75f, 0.375f, 0.125f, 0}));
  EXPECT_EQ(ended, (std::vector<std::pair<uint64_t, size_t>>{{2, 7}, {4, 8}}));
  EXPECT_EQ(mixer.sounding(), 0u);
}

TEST(Mixer, SoundsTheSendsBesideAndAddsTheFirstBlockOnce) {
  // A strike of one block with two blocks of sends and a first block to
  // add: it lasts as long as its sends, the sends go to their own output,
  // and the first block is added in the chunk where the strike starts only.
  const BlockStore store = [] {
    BlockStore one;
    std::array<float, kBlockFrames> b;
    b.fill(0.5f);
    one.appendBlock(b.data(), b.data());
    return one;
  }();
  const BlockStore sends = steps();  // 0.5, 0.25, 0.125
  auto first = std::make_shared<Mixer::FirstBlock>();
  first->fill(0.0f);
  (*first)[0] = 1.0f;                     // the sound's left, first frame
  (*first)[2 * kBlockFrames + 3] = 2.0f;  // the chorus send, second frame
  Mixer mixer;
  mixer.strike(1, store, &sends, first, 9);
  std::vector<size_t> ended;
  std::vector<float> out, sendsOut;
  for (uint64_t chunk = 0; chunk < 6; chunk += 2) {
    std::vector<float> o(2 * 2 * kBlockFrames, 0.0f), so(o.size(), 0.0f);
    float* const buses[] = {o.data()};
    mixer.mix(chunk, chunk + 2, buses, so.data(), [&](size_t tag) { ended.push_back(tag); });
    out.insert(out.end(), o.begin(), o.end());
    sendsOut.insert(sendsOut.end(), so.begin(), so.end());
  }
  const size_t b1 = 2 * kBlockFrames;  // where block 1 starts
  EXPECT_EQ(out[b1], 1.5f);
  EXPECT_EQ(out[b1 + 1], 0.5f);
  EXPECT_EQ(out[b1 + 2], 0.5f);
  EXPECT_EQ(out[2 * b1], 0.0f);
  EXPECT_EQ(sendsOut[b1 + 3], 2.5f);
  EXPECT_EQ(sendsOut[b1 + 2], 0.5f);
  EXPECT_EQ(sendsOut[2 * b1], 0.25f);
  EXPECT_EQ(sendsOut[3 * b1], 0.125f);
  EXPECT_EQ(sendsOut[4 * b1], 0.0f);
  EXPECT_EQ(ended, std::vector<size_t>{9});
  EXPECT_EQ(mixer.sounding(), 0u);
}

TEST(Mixer, ChunksQueuedAndMixedOnHelpersSumAsEachMixedAlone) {
  // Stores of many lengths, mono and stereo, loud and quiet, struck all
  // over runs of chunks with first blocks, sends, shares and buses.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> sample(-0.3f, 0.3f);
  std::vector<BlockStore> stores(24);
  for (size_t i = 0; i < stores.size(); ++i) {
    BlockStore made;
    for (size_t b = 0; b < 5 + 11 * i; ++b) {
      std::array<float, kBlockFrames> left, right;
      const float level = b % 3 == 0 ? 1.0f : 1e-4f;
      for (size_t f = 0; f < kBlockFrames; ++f) {
        left[f] = sample(random) * level;
        right[f] = i % 2 ? left[f] * 0.5f : sample(random) * level;
      }
      made.appendBlock(left.data(), right.data());
    }
    made.moveTrimmedTo(stores[i], 1e-9f);
  }
  auto first = std::make_shared<Mixer::FirstBlock>();
  for (size_t j = 0; j < first->size(); ++j) (*first)[j] = sample(random);

  constexpr uint64_t kChunk = 64, kChunks = 24, kRun = 8;
  constexpr size_t kFrames = kChunk * kBlockFrames * 2;
  struct Out {
    std::vector<float> mix = std::vector<float>(kChunks * kFrames, 0.0f);
    std::vector<float> bus = std::vector<float>(kChunks * kFrames, 0.0f);
    std::vector<float> sends = std::vector<float>(kChunks * kFrames, 0.0f);
    std::vector<size_t> ended;
  };
  enum class Way { kAlone, kQueued, kLaunched };
  const auto render = [&](size_t helpers, Way way) {
    Out o;
    Mixer mixer;
    mixer.share(helpers);
    std::mt19937 strikes(11);
    size_t tag = 0;
    const auto ended = [&o](size_t t) { o.ended.push_back(t); };
    for (uint64_t c = 0; c < kChunks; ++c) {
      for (int n = 0; n < 30; ++n) {
        const size_t which = strikes() % stores.size();
        const uint64_t at = c * kChunk + strikes() % kChunk;
        mixer.strike(at, stores[which],
                     which % 3 == 0 ? &stores[(which + 1) % stores.size()] : nullptr,
                     which % 4 == 0 ? first : nullptr, tag++,
                     {which % 2, which % 5 == 0 ? ChannelShare{0.25f, 0.5f} : ChannelShare{}});
      }
      float* const buses[2] = {o.mix.data() + c * kFrames, o.bus.data() + c * kFrames};
      float* sends = o.sends.data() + c * kFrames;
      if (way == Way::kAlone) {
        mixer.mix(c * kChunk, (c + 1) * kChunk, buses, sends, ended);
        continue;
      }
      mixer.queue(c * kChunk, (c + 1) * kChunk, buses, sends);
      if ((c + 1) % kRun != 0) continue;
      if (way == Way::kQueued) {
        mixer.flush(ended);
      } else {
        // The run before lands while this one is struck and queued.
        mixer.land(ended);
        mixer.launch();
      }
    }
    mixer.land(ended);
    return o;
  };
  const Out alone = render(0, Way::kAlone);
  EXPECT_GT(alone.ended.size(), 300u);
  for (const Way way : {Way::kQueued, Way::kLaunched}) {
    const Out shared = render(3, way);
    EXPECT_EQ(shared.mix, alone.mix);
    EXPECT_EQ(shared.bus, alone.bus);
    EXPECT_EQ(shared.sends, alone.sends);
    EXPECT_EQ(shared.ended, alone.ended);
  }
}

TEST(Dither, RoundsWithinOneStepClipsAndRepeatsFromARestart) {
  const std::vector<float> in = {0.0f, 0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 1.0f / 32767, 0.0f};
  std::vector<int16_t> first(in.size()), again(in.size());
  Dither dither;
  dither.to16(in.data(), in.size(), first.data());
  dither.restart();
  dither.to16(in.data(), in.size(), again.data());
  EXPECT_EQ(first, again);
  for (size_t i : {0u, 1u, 7u}) EXPECT_LE(std::abs(first[i]), 1) << i;
  EXPECT_NEAR(first[2], 16384, 1);
  EXPECT_NEAR(first[3], -16384, 1);
  EXPECT_EQ(first[4], 32767);
  EXPECT_EQ(first[5], -32768);
  EXPECT_NEAR(first[6], 1, 1);

  // Silence dithers to steps of -1, 0 and 1 that average out.
  std::vector<float> zeros(100000, 0.0f);
  std::vector<int16_t> out(zeros.size());
  dither.to16(zeros.data(), zeros.size(), out.data());
  long sum = 0;
  int nonzero = 0;
  for (const int16_t v : out) {
    ASSERT_LE(std::abs(v), 1);
    sum += v;
    nonzero += v != 0;
  }
  EXPECT_LT(std::abs(sum), 1000);
  EXPECT_GT(nonzero, 10000);
}

}  // namespace
}  // namespace kov::render
