#include "render/run_pipeline.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kov::render {
namespace {

// A song of many strikes, some on a bus of their own, through the runs of
// the pipeline: the sink gets each chunk once, in order, the mix of every
// bus, as a mixer mixing the chunks one by one gives it, and no more than
// the frames that sound.
TEST(RunPipeline, HandsOnEveryChunkOnceInOrderAsMixedOneByOne) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> sample(-0.2f, 0.2f);
  std::vector<BlockStore> stores(6);
  for (size_t i = 0; i < stores.size(); ++i) {
    BlockStore made;
    for (size_t b = 0; b < 40 + 90 * i; ++b) {
      std::array<float, kBlockFrames> left, right;
      for (size_t f = 0; f < kBlockFrames; ++f) {
        left[f] = sample(random);
        right[f] = sample(random);
      }
      made.appendBlock(left.data(), right.data());
    }
    made.moveTrimmedTo(stores[i], 1e-9f);
  }
  constexpr uint64_t kChunkBlocks = RunPipeline::kChunkFrames / kBlockFrames;
  const std::vector<ChannelShare> shares = {{0.5f, 0.25f}};
  for (const uint64_t chunks : {uint64_t{3}, uint64_t{8}, uint64_t{29}}) {
    SCOPED_TRACE(chunks);
    const uint64_t frames = (chunks - 1) * RunPipeline::kChunkFrames + 1000;  // the last in part
    const auto strikeChunk = [&](Mixer& mixer, uint64_t c, size_t& tag) {
      for (int n = 0; n < 3; ++n) {
        const size_t which = (c * 3 + static_cast<uint64_t>(n)) % stores.size();
        mixer.strike(c * kChunkBlocks + (c * 7 + static_cast<uint64_t>(n) * 13) % kChunkBlocks,
                     stores[which], nullptr, nullptr, tag++, {which % 2, {}});
      }
    };

    // One by one, every bus added into the mix.
    std::vector<float> expected(chunks * RunPipeline::kChunkFrames * 2, 0.0f);
    std::vector<size_t> endedAlone;
    {
      Mixer mixer;
      size_t tag = 0;
      std::vector<float> bus(RunPipeline::kChunkFrames * 2);
      for (uint64_t c = 0; c < chunks; ++c) {
        strikeChunk(mixer, c, tag);
        std::fill(bus.begin(), bus.end(), 0.0f);
        float* out = expected.data() + c * RunPipeline::kChunkFrames * 2;
        float* const buses[2] = {out, bus.data()};
        mixer.mix(c * kChunkBlocks, (c + 1) * kChunkBlocks, buses, nullptr,
                  [&](size_t t) { endedAlone.push_back(t); });
        for (size_t i = 0; i < bus.size(); ++i) out[i] += bus[i];
      }
    }
    expected.resize(frames * 2);

    Mixer mixer;
    mixer.share(2);
    std::vector<size_t> ended;
    RunPipeline pipeline(mixer, shares, [&](size_t t) { ended.push_back(t); });
    std::vector<float> got;
    size_t calls = 0;
    pipeline.start(nullptr, [&](std::span<const float> part) {
      EXPECT_LE(part.size(), RunPipeline::kChunkFrames * 2);
      got.insert(got.end(), part.begin(), part.end());
      ++calls;
    });
    size_t tag = 0;
    for (uint64_t c = 0; c < chunks; ++c) {
      EXPECT_EQ(pipeline.runStarts(), c % RunPipeline::kRunChunks == 0);
      strikeChunk(mixer, c, tag);
      mixer.queue(c * kChunkBlocks, (c + 1) * kChunkBlocks, pipeline.buses(), pipeline.sends());
      pipeline.queued(
          std::min<uint64_t>(frames - c * RunPipeline::kChunkFrames, RunPipeline::kChunkFrames));
    }
    pipeline.finish();
    EXPECT_EQ(calls, chunks);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(ended, endedAlone);
  }
}

}  // namespace
}  // namespace kov::render
