#include "render/voice_slots.h"

namespace kov::render {

void VoiceSlots::reset(size_t limit) {
  slots_.clear();
  limit_ = limit;
  outOfVoices_ = false;
}

size_t VoiceSlots::freeSlot(uint64_t block) {
  const auto taken = [block](const Slot& s) {
    if (!s.voice) return s.end > block;
    return fluid_voice_is_playing(s.voice) && fluid_voice_get_id(s.voice) == s.id;
  };
  size_t i = 0;
  while (i < slots_.size() && taken(slots_[i])) ++i;
  if (i == slots_.size()) {
    slots_.push_back({});
    if (slots_.size() > limit_) outOfVoices_ = true;
  }
  return i;
}

std::shared_ptr<const Mixer::FirstBlock> VoiceSlots::strike(const std::vector<VoiceStart>& voices,
                                                            uint64_t startBlock) {
  std::shared_ptr<Mixer::FirstBlock> amends;
  for (const VoiceStart& v : voices) {
    Slot& slot = slots_[freeSlot(startBlock)];
    addFade(amends, v, slot.levels, v.levels);
    slot = {v.blocks == UINT32_MAX ? kNever : startBlock + v.blocks, v.levels, nullptr, 0};
  }
  return amends;
}

VoiceLevels VoiceSlots::take(uint64_t block, fluid_voice_t* voice, unsigned id,
                             const VoiceLevels& own) {
  Slot& slot = slots_[freeSlot(block)];
  const VoiceLevels before = slot.levels;
  slot = {kNever, own, voice, id};
  return before;
}

void VoiceSlots::addFade(std::shared_ptr<Mixer::FirstBlock>& amends, const VoiceStart& v,
                         const VoiceLevels& from, const VoiceLevels& to) {
  if (from == to) return;
  if (!amends) amends = std::make_shared<Mixer::FirstBlock>();
  // Where each output's samples sit: the sound's two channels, then the
  // reverb and chorus sends.
  constexpr std::array<size_t, 4> kPlace = {0, 1, 2 * kBlockFrames, 2 * kBlockFrames + 1};
  for (size_t c = 0; c < 4; ++c) {
    const float change = from[c] - to[c];
    if (change == 0) continue;
    for (size_t f = 0; f < kBlockFrames; ++f) {
      const float fade = 1 - static_cast<float>(f) / kBlockFrames;
      (*amends)[kPlace[c] + 2 * f] += v.first[f] * change * fade;
    }
  }
}

}  // namespace kov::render
