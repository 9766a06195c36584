#include "render/voice_slots.h"

#include <gtest/gtest.h>

#include "render/note_cache.h"

namespace kov::render {
namespace {

VoiceStart voice(VoiceLevels levels, uint32_t blocks) {
  VoiceStart v;
  v.levels = levels;
  v.blocks = blocks;
  v.first.fill(1.0f);  // a first block of ones shows each fade as it is
  return v;
}

// Strikes of one voice each, in order: which levels the voice fades in
// from, as one synthesizer hands out its slots (the lowest free one).
TEST(VoiceSlots, EachVoiceFadesInFromTheLastLevelsOfTheLowestFreeSlot) {
  const VoiceLevels a{0.5f, 0.7f, 0.2f, 0.1f}, b{0.9f, 0.1f, 0.0f, 0.3f}, none{};
  struct Strike {
    uint64_t block;
    VoiceLevels levels;
    uint32_t blocks;
    VoiceLevels from;  // what the voice fades in from
  };
  const Strike strikes[] = {
      {0, a, 10, none},        // a fresh slot
      {5, b, 10, none},        // slot 0 still taken: slot 1, fresh
      {10, b, 4, a},           // slot 0 free at its end block
      {14, a, UINT32_MAX, b},  // slot 0 again, b there last
      {15, a, 3, b},           // slot 0 rings to the end: slot 1, b there last
      {18, a, 3, a},           // slot 1 free again, a there: no fade
  };
  VoiceSlots slots;
  slots.reset(2);
  for (const Strike& s : strikes) {
    SCOPED_TRACE(s.block);
    const auto amends = slots.strike({voice(s.levels, s.blocks)}, s.block);
    if (s.from == s.levels) {
      EXPECT_EQ(amends, nullptr);
      continue;
    }
    ASSERT_NE(amends, nullptr);
    for (const size_t f : {size_t{0}, kBlockFrames / 2}) {
      const float fade = 1 - static_cast<float>(f) / kBlockFrames;
      EXPECT_FLOAT_EQ((*amends)[2 * f], (s.from[0] - s.levels[0]) * fade);
      EXPECT_FLOAT_EQ((*amends)[2 * f + 1], (s.from[1] - s.levels[1]) * fade);
      EXPECT_FLOAT_EQ((*amends)[2 * kBlockFrames + 2 * f], (s.from[2] - s.levels[2]) * fade);
      EXPECT_FLOAT_EQ((*amends)[2 * kBlockFrames + 2 * f + 1], (s.from[3] - s.levels[3]) * fade);
    }
  }
  EXPECT_FALSE(slots.outOfVoices());
  // A third voice at once passes the limit.
  slots.strike({voice(a, 100), voice(b, 100)}, 30);
  EXPECT_TRUE(slots.outOfVoices());
  slots.reset(2);
  EXPECT_FALSE(slots.outOfVoices());
}

// A kept note holds its room until its last strike has sounded; the peak
// stays the most held at once.
TEST(NoteCache, AKeptNoteGivesItsRoomBackAfterItsLastStrike) {
  NotePlan plan;
  plan.distinct = {NoteKey{0, 0, 60, 100, 4}, NoteKey{0, 0, 64, 100, 4}};
  plan.strikes = {2, 1};
  std::array<float, kBlockFrames> loud{};
  loud.fill(0.5f);
  NoteCache cache(10000);
  cache.reset(plan);
  ASSERT_EQ(cache.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    for (int b = 0; b < 8; ++b) cache[i].audio.appendBlock(loud.data(), loud.data());
  }
  const size_t each = cache[0].bytes();
  ASSERT_GT(each, 0u);
  EXPECT_TRUE(cache.fits(each));
  cache.keep(cache[0]);
  cache.keep(cache[1]);
  EXPECT_EQ(cache.used(), 2 * each);
  EXPECT_EQ(cache[0].way, CachedNote::Way::kKept);

  cache.finishStrike(cache[1]);  // its only strike
  EXPECT_EQ(cache.used(), each);
  EXPECT_EQ(cache[1].audio.blocks(), 0u);
  cache.finishStrike(cache[0]);  // one of two
  EXPECT_EQ(cache.used(), each);
  EXPECT_EQ(cache[0].audio.blocks(), 8u);
  cache.finishStrike(cache[0]);
  EXPECT_EQ(cache.used(), 0u);
  EXPECT_EQ(cache.peak(), 2 * each);
  EXPECT_FALSE(cache.fits(10001));
  EXPECT_TRUE(cache.hasRoom());

  // Dropping every note plays them all directly and frees what they held.
  cache.reset(plan);
  for (int b = 0; b < 8; ++b) cache[0].audio.appendBlock(loud.data(), loud.data());
  cache.keep(cache[0]);
  cache.dropAll();
  EXPECT_EQ(cache.used(), 0u);
  EXPECT_EQ(cache[0].way, CachedNote::Way::kDirect);
  EXPECT_EQ(cache[0].audio.blocks(), 0u);
}

}  // namespace
}  // namespace kov::render
