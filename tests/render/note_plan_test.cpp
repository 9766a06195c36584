#include "render/note_plan.h"

#include <gtest/gtest.h>

#include <vector>

#include "playback/midi/midi_out_port.h"

namespace kov::render {
namespace {

using midi::shortMessage;

struct Expected {
  uint64_t startBlock;
  uint64_t releaseBlock;
  size_t distinct;
};

struct PairingCase {
  const char* name;
  std::vector<TimedMessage> messages;
  std::vector<Expected> notes;
};

TEST(NotePlan, PairsNotesAsTheSynthesizerReleasesThem) {
  const PairingCase cases[] = {
      {"note off on a block edge",
       {{0, shortMessage(0x90, 60, 100)}, {640, shortMessage(0x80, 60)}},
       {{0, 10, 0}}},
      {"velocity 0 releases; frames round up to the next block",
       {{65, shortMessage(0x90, 60, 100)}, {129, shortMessage(0x90, 60, 0)}},
       {{2, 3, 0}}},
      {"a new strike of the key releases the sounding one",
       {{0, shortMessage(0x99, 37, 95)}, {130, shortMessage(0x99, 37, 95)}},
       {{0, 3, 0}, {3, kNever, 1}}},
      {"another channel or key does not release",
       {{0, shortMessage(0x90, 60, 100)},
        {64, shortMessage(0x91, 60, 100)},
        {64, shortMessage(0x90, 61, 100)},
        {128, shortMessage(0x80, 60)}},
       {{0, 2, 0}, {1, kNever, 1}, {1, kNever, 2}}},
      {"a Note Off with nothing sounding, other messages and bad data are left out",
       {{0, shortMessage(0x80, 60)},
        {0, shortMessage(0xB0, 7, 100)},
        {0, 0x00FF3C90u},  // velocity byte 0xFF
        {64, shortMessage(0x90, 62, 90)}},
       {{1, kNever, 0}}},
  };
  for (const PairingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const NotePlan plan = planNotes(c.messages);
    ASSERT_EQ(plan.notes.size(), c.notes.size());
    for (size_t i = 0; i < c.notes.size(); ++i) {
      const PlannedNote& n = plan.notes[i];
      EXPECT_EQ(n.startBlock, c.notes[i].startBlock) << i;
      EXPECT_EQ(n.releaseBlock, c.notes[i].releaseBlock) << i;
      EXPECT_EQ(n.key.heldBlocks, n.releaseBlock == kNever ? kNever : n.releaseBlock - n.startBlock)
          << i;
      EXPECT_EQ(n.distinct, c.notes[i].distinct) << i;
    }
  }
}

TEST(NotePlan, NotesSoundAlikeOnlyWithTheSameProgramVelocityAndLength) {
  std::vector<TimedMessage> m;
  auto strike = [&m](uint64_t at, uint8_t velocity, uint64_t length) {
    m.push_back({at, shortMessage(0x90, 60, velocity)});
    m.push_back({at + length, shortMessage(0x80, 60)});
  };
  m.push_back({0, shortMessage(0xC0, 4)});
  strike(0, 100, 640);     // 0
  strike(1000, 100, 640);  // same as 0: 1000 and 1640 both round to 16 and 26 blocks
  strike(2000, 90, 640);   // 1: another velocity
  strike(3008, 100, 704);  // 2: one block longer
  m.push_back({4000, shortMessage(0xC0, 5)});
  strike(4032, 100, 640);  // 3: another program
  const NotePlan plan = planNotes(m);

  ASSERT_EQ(plan.distinct.size(), 4u);
  EXPECT_EQ(plan.strikes, (std::vector<uint64_t>{2, 1, 1, 1}));
  std::vector<size_t> distinct;
  for (const PlannedNote& n : plan.notes) distinct.push_back(n.distinct);
  EXPECT_EQ(distinct, (std::vector<size_t>{0, 0, 1, 2, 3}));
  EXPECT_EQ(plan.distinct[0].program, 4);
  EXPECT_EQ(plan.distinct[0].heldBlocks, 10u);
  EXPECT_EQ(plan.distinct[2].heldBlocks, 11u);
  EXPECT_EQ(plan.distinct[3].program, 5);

  // The program changes, with their places among the messages.
  ASSERT_EQ(plan.programs.size(), 2u);
  EXPECT_EQ(plan.programs[1].frame, 4000u);
  EXPECT_EQ(plan.programs[1].order, 9u);
  EXPECT_EQ(plan.programs[1].word, shortMessage(0xC0, 5));
  // A note's messages are found again by their order.
  EXPECT_EQ(plan.notes[1].onOrder, 3u);
  EXPECT_EQ(plan.notes[1].offOrder, 4u);
  EXPECT_EQ(plan.notes[1].offFrame, 1640u);
}

}  // namespace
}  // namespace kov::render
