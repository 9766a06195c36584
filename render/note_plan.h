#pragma once

// Planning an offline render: which notes a performance strikes, where
// each one starts and ends, and which of them sound alike. Pure: no
// synthesizer here, so the rules can be tested on their own.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kov::render {

// The synthesizer renders in blocks of this many frames and applies a
// message at the start of the first block it has not yet rendered.
inline constexpr uint64_t kBlockFrames = 64;
inline constexpr uint64_t kNever = UINT64_MAX;

// The block in which a message sent at `frame` takes effect.
constexpr uint64_t blockOf(uint64_t frame) {
  return (frame + kBlockFrames - 1) / kBlockFrames;
}

// A message of a performance and the audio frame at which it is sent.
struct TimedMessage {
  uint64_t frame = 0;
  uint32_t word = 0;
};

// What makes two notes sound the same, sample for sample.
struct NoteKey {
  uint8_t channel = 0;
  uint8_t program = 0;
  uint8_t key = 0;
  uint8_t velocity = 0;
  uint64_t heldBlocks = kNever;  // from its first block to its release
  auto operator<=>(const NoteKey&) const = default;
};

// One strike of a note.
struct PlannedNote {
  uint64_t startBlock = 0;
  uint64_t onFrame = 0;
  size_t onOrder = 0;  // position of its Note On among the messages
  uint64_t releaseBlock = kNever;
  uint64_t offFrame = 0;
  size_t offOrder = 0;  // of the message that released it
  NoteKey key;
  size_t distinct = 0;  // index into NotePlan::distinct
};

// A Program Change and its place among the messages.
struct PlannedProgram {
  uint64_t frame = 0;
  size_t order = 0;
  uint32_t word = 0;
};

struct NotePlan {
  std::vector<PlannedNote> notes;  // in the order struck
  std::vector<NoteKey> distinct;   // in the order first struck
  std::vector<uint64_t> strikes;   // of each distinct note
  std::vector<PlannedProgram> programs;
};

// Pairs the performance's messages into notes as the synthesizer does: a
// Note Off, a Note On with velocity 0, or a new Note On of the same channel
// and key releases the sounding note. A note struck before a Program Change
// keeps the program it was struck with. Other messages are left out.
NotePlan planNotes(std::span<const TimedMessage> messages);

}  // namespace kov::render
