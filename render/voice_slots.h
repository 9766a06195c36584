#pragma once

#include <fluidsynth.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/mixer.h"
#include "render/note_plan.h"

namespace kov::render {

// Output levels of a voice: left, right, reverb send, chorus send.
using VoiceLevels = std::array<float, 4>;

// A voice of a note as the synthesizer starts it: its output levels, how
// many blocks it sounds (UINT32_MAX: to the end of the song) and its first
// block before those levels, which it fades in from its slot's last ones.
struct VoiceStart {
  VoiceLevels levels{};
  uint32_t blocks = UINT32_MAX;
  std::array<float, kBlockFrames> first{};
};

// The voice slots of one synthesizer playing the whole song, followed as it
// gives them out: a new voice takes the lowest free slot and fades its
// output levels in over its first block from those of the slot's last
// voice (from nothing in a slot never used). A slot is taken until its kept
// voice's last block, or while a voice of the direct synthesizer in it
// plays.
class VoiceSlots {
 public:
  // Beyond `limit` slots the synthesizer may cut voices: outOfVoices().
  void reset(size_t limit);

  // A kept note's voices start at `startBlock`, rendered as though each
  // faded in from its own levels: what their first block changes by, in
  // the slots they take, or null when nothing.
  std::shared_ptr<const Mixer::FirstBlock> strike(const std::vector<VoiceStart>& voices,
                                                  uint64_t startBlock);
  // A voice of the direct synthesizer (its number `id`) with levels `own`
  // takes a slot at `block`: the levels that slot's last voice had.
  VoiceLevels take(uint64_t block, fluid_voice_t* voice, unsigned id, const VoiceLevels& own);

  bool outOfVoices() const { return outOfVoices_; }

  // Adds to `amends` (made when first needed) what `v` gives over its first
  // block fading its levels in from `from` rather than from `to`.
  static void addFade(std::shared_ptr<Mixer::FirstBlock>& amends, const VoiceStart& v,
                      const VoiceLevels& from, const VoiceLevels& to);

 private:
  struct Slot {
    uint64_t end = 0;  // the block after its kept voice
    VoiceLevels levels{};
    fluid_voice_t* voice = nullptr;  // of the direct synthesizer, and its number
    unsigned id = 0;
  };
  size_t freeSlot(uint64_t block);

  std::vector<Slot> slots_;
  size_t limit_ = 0;
  bool outOfVoices_ = false;
};

}  // namespace kov::render
