#include "render/note_plan.h"

#include <array>
#include <map>

#include "playback/midi/short_message.h"

namespace kov::render {

NotePlan planNotes(std::span<const TimedMessage> messages) {
  using midi::ShortMessage;
  NotePlan plan;
  std::array<uint8_t, 16> program{};
  // The note sounding on each channel and key, -1 for none.
  std::array<std::array<int64_t, 128>, 16> held;
  for (auto& keys : held) keys.fill(-1);

  for (size_t i = 0; i < messages.size(); ++i) {
    const ShortMessage m = midi::decodeShortMessage(messages[i].word);
    const uint64_t frame = messages[i].frame;
    switch (m.kind) {
      case ShortMessage::kProgramChange:
        program[m.channel] = m.data1;
        plan.programs.push_back({frame, i, messages[i].word});
        break;
      case ShortMessage::kNoteOn:
      case ShortMessage::kNoteOff: {
        int64_t& sounding = held[m.channel][m.data1];
        if (sounding >= 0) {
          PlannedNote& n = plan.notes[static_cast<size_t>(sounding)];
          n.releaseBlock = blockOf(frame);
          n.offFrame = frame;
          n.offOrder = i;
          sounding = -1;
        }
        /* notes with velocity zero go to noteoff */
        if (m.kind == ShortMessage::kNoteOn && m.data2 > 0) {
          PlannedNote n;
          n.startBlock = blockOf(frame);
          n.onFrame = frame;
          n.onOrder = i;
          n.key = {m.channel, program[m.channel], m.data1, m.data2, kNever};
          sounding = static_cast<int64_t>(plan.notes.size());
          plan.notes.push_back(n);
        }
        break;
      }
      case ShortMessage::kOther:
        break;
    }
  }

  std::map<NoteKey, size_t> index;
  for (PlannedNote& n : plan.notes) {
    if (n.releaseBlock != kNever) n.key.heldBlocks = n.releaseBlock - n.startBlock;
    const auto [it, added] = index.emplace(n.key, plan.distinct.size());
    if (added) {
      plan.distinct.push_back(n.key);
      plan.strikes.push_back(0);
    }
    n.distinct = it->second;
    ++plan.strikes[n.distinct];
  }
  return plan;
}

}  // namespace kov::render
