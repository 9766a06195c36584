#include "render/block_store.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <array>
#include <cmath>
#include <vector>

namespace kov::render {
namespace {

using Block = std::array<float, kBlockFrames>;

Block sine(float peak, float phase = 0) {
  Block b{};
  for (size_t i = 0; i < b.size(); ++i) {
    b[i] = peak * std::sin(0.3f * static_cast<float>(i) + phase);
  }
  return b;
}

// The steps each side of zero of the width a block of this peak is kept
// in.
float stepsFor(float peak) {
  return peak < BlockStore::kNarrowPeak ? 127.0f : 32767.0f;
}

std::vector<float> mixed(const BlockStore& store, uint64_t from, uint64_t count) {
  std::vector<float> out(count * 2 * kBlockFrames, 0.0f);
  store.mixInto(from, count, out.data());
  return out;
}

// The most a mixed block is off its samples.
float worstOf(const std::vector<float>& out, const Block& left, const Block& right) {
  float worst = 0;
  for (size_t i = 0; i < kBlockFrames; ++i) {
    worst = std::max(worst, std::fabs(out[2 * i] - left[i]));
    worst = std::max(worst, std::fabs(out[2 * i + 1] - right[i]));
  }
  return worst;
}

// Within half a step of the block's own scale, in either width.
TEST(BlockStore, KeepsEachBlockWithinHalfAStepOfItsOwnScale) {
  for (const float level : {0.9f, 0.05f, 0.01f, BlockStore::kNarrowPeak * 1.1f,
                            BlockStore::kNarrowPeak * 0.9f, 1e-5f, 1e-7f}) {
    SCOPED_TRACE(level);
    const Block left = sine(level), right = sine(level, 1.0f);
    BlockStore store;
    store.appendBlock(left.data(), right.data());
    const float peak =
        std::max(peakOf(left.data(), left.size()), peakOf(right.data(), right.size()));
    const float step = peak / stepsFor(peak);
    float worst = worstOf(mixed(store, 0, 1), left, right);
    EXPECT_LE(worst, step * 0.5f + peak * 1e-6f);  // and the float rounding
    EXPECT_GT(worst, 0.0f) << "stored exactly: the check cannot see the rounding";
  }
  // A silent block stays silent, and quiet blocks take half the room.
  BlockStore loud, quiet;
  const Block zero{}, a = sine(0.5f), b = sine(1e-4f);
  loud.appendBlock(a.data(), a.data());
  quiet.appendBlock(b.data(), b.data());
  EXPECT_LT(quiet.bytes(), loud.bytes());
  BlockStore silent;
  silent.appendBlock(zero.data(), zero.data());
  for (const float v : mixed(silent, 0, 1)) EXPECT_EQ(v, 0.0f);
}

TEST(BlockStore, TrimsTheSilentEndAndMixesAddingFromAnyBlock) {
  BlockStore scratch;
  const Block peaks[] = {sine(0.5f), sine(1e-4f), Block{}, sine(1e-6f)};
  for (const Block& b : peaks) scratch.appendBlock(b.data(), b.data());
  ASSERT_EQ(scratch.blocks(), 4u);
  BlockStore kept;
  scratch.moveTrimmedTo(kept, 8e-6f);
  EXPECT_EQ(kept.blocks(), 2u);
  EXPECT_EQ(scratch.blocks(), 0u);

  // From block 1: the quiet block, added to what is there.
  std::vector<float> out(2 * kBlockFrames, 0.25f);
  kept.mixInto(1, 1, out.data());
  for (size_t i = 0; i < kBlockFrames; ++i) EXPECT_NEAR(out[2 * i], 0.25f + peaks[1][i], 1e-6f);

  // With a share, that part of both channels' sum goes to the right
  // channel of the shared output as well, for a wide and a narrow block.
  for (const uint64_t block : {uint64_t{0}, uint64_t{1}}) {
    std::vector<float> sound(2 * kBlockFrames, 0.0f), shared(2 * kBlockFrames, 0.125f);
    kept.mixInto(block, 1, sound.data(), shared.data(), {0.25f, 0.75f});
    const float step = block == 0 ? 2e-5f : 1e-6f;  // 16 bits of 0.5, 8 of 1e-4
    for (size_t i = 0; i < kBlockFrames; ++i) {
      EXPECT_NEAR(sound[2 * i], peaks[block][i], step);
      EXPECT_NEAR(shared[2 * i + 1], 0.125f + peaks[block][i], 2 * step);
      EXPECT_EQ(shared[2 * i], 0.125f);
    }
  }
  // Each channel by its own part.
  BlockStore leftOnly;
  const Block silent{};
  leftOnly.appendBlock(peaks[0].data(), silent.data());
  std::vector<float> sound(2 * kBlockFrames, 0.0f), shared(2 * kBlockFrames, 0.0f);
  leftOnly.mixInto(0, 1, sound.data(), shared.data(), {0.25f, 0.75f});
  for (size_t i = 0; i < kBlockFrames; ++i) {
    EXPECT_NEAR(shared[2 * i + 1], 0.25f * peaks[0][i], 2e-5f);
  }
}

#ifdef __SANITIZE_ADDRESS__
constexpr bool kOwnAllocator = false;
#else
constexpr bool kOwnAllocator = true;
#endif

// A render frees each kept sound once it has been struck for the last time
// and counts on that room for the next ones.
TEST(BlockStore, ClearingGivesTheMemoryBack) {
  if (!kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator keeps no such count";
  const auto inUse = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  BlockStore scratch;
  const Block left = sine(0.5f), right = sine(0.5f, 1);
  for (int i = 0; i < 1000; ++i) scratch.appendBlock(left.data(), right.data());
  BlockStore kept;
  scratch.moveTrimmedTo(kept, 8e-6f);
  scratch.clear();
  ASSERT_GE(kept.bytes(), 1000 * 2 * kBlockFrames * sizeof(int16_t));
  const size_t before = inUse();
  kept.clear();
  EXPECT_EQ(kept.blocks(), 0u);
  EXPECT_GE(before - inUse(), 1000 * 2 * kBlockFrames * sizeof(int16_t));
}

TEST(BlockStore, KeepsOneChannelWhereTheOtherIsAPartOfItAllThrough) {
  struct Case {
    const char* name;
    float leftPart, rightPart;  // of one sine, each channel
    bool lastBlockOffPhase;     // the right channel of the last block another sine
    bool mono;
    ChannelShare parts;
  };
  const Case cases[] = {
      {"centre", 0.7f, 0.7f, false, true, {1, 1}},
      {"panned left", 0.8f, 0.4f, false, true, {1, 0.5f}},
      {"panned right, other phase", -0.3f, 0.9f, false, true, {-1.0f / 3, 1}},
      {"hard left", 0.6f, 0.0f, false, true, {1, 0}},
      {"two voices, one block apart", 0.5f, 0.5f, true, false, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A loud block, a quiet one and two narrow ones, so that every width
    // and scale is kept one channel.
    std::vector<Block> left, right;
    for (const float level :
         {1.0f, 0.01f, BlockStore::kNarrowPeak * 0.5f, BlockStore::kNarrowPeak * 0.01f}) {
      const Block one = sine(level);
      Block l{}, r{};
      for (size_t i = 0; i < kBlockFrames; ++i) {
        l[i] = c.leftPart * one[i];
        r[i] = c.rightPart * one[i];
      }
      left.push_back(l);
      right.push_back(r);
    }
    if (c.lastBlockOffPhase) right.back() = sine(BlockStore::kNarrowPeak * 0.005f, 1.0f);
    BlockStore scratch, stereo, kept;
    for (size_t b = 0; b < left.size(); ++b) {
      scratch.appendBlock(left[b].data(), right[b].data());
      stereo.appendBlock(left[b].data(), right[b].data());
    }
    scratch.moveTrimmedTo(kept, 0);
    ASSERT_EQ(kept.blocks(), left.size());
    EXPECT_EQ(kept.mono(), c.mono);
    if (c.mono) {
      EXPECT_NEAR(kept.monoParts().left, c.parts.left, 1e-4f);
      EXPECT_NEAR(kept.monoParts().right, c.parts.right, 1e-4f);
      EXPECT_LT(kept.bytes(), stereo.bytes() * 0.6);
    }
    // Within one step of each block of the sound, and its share as well.
    const ChannelShare share{0.25f, 0.5f};
    for (size_t b = 0; b < left.size(); ++b) {
      std::vector<float> sound(2 * kBlockFrames, 0.0f), shared(2 * kBlockFrames, 0.0f);
      kept.mixInto(b, 1, sound.data(), shared.data(), share);
      const float peak =
          std::max(peakOf(left[b].data(), kBlockFrames), peakOf(right[b].data(), kBlockFrames));
      const float step = peak / stepsFor(peak);
      for (size_t i = 0; i < kBlockFrames; ++i) {
        EXPECT_NEAR(sound[2 * i], left[b][i], step * 0.51f);
        EXPECT_NEAR(sound[2 * i + 1], right[b][i], step * 0.51f);
        EXPECT_NEAR(shared[2 * i + 1], share.left * left[b][i] + share.right * right[b][i],
                    step * 0.4f);
        EXPECT_EQ(shared[2 * i], 0.0f);
      }
    }
  }
}

}  // namespace
}  // namespace kov::render
