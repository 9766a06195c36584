#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "playback/midi/midi_out_port.h"

namespace kov::playback {

using midi::kParts;
using midi::Part;

inline constexpr uint8_t kFullLevel = 127;

// Level and mute of each part, set by the user for practice: a bassist mutes
// the bass and plays the line. Full level and nothing muted leave every word
// as it is.
struct PartMix {
  std::array<uint8_t, kParts> level{kFullLevel, kFullLevel, kFullLevel, kFullLevel};
  std::array<bool, kParts> muted{};

  uint8_t levelOf(Part part) const { return level[static_cast<size_t>(part)]; }
  bool mutedOf(Part part) const { return muted[static_cast<size_t>(part)]; }
  friend bool operator==(const PartMix&, const PartMix&) = default;
};

// The way out for the words of one performance: a level scales the Note On
// velocities of its part, a mute or level 0 drops them. Note Offs and
// Program Changes always pass, so a part muted while a note sounds still
// releases it.
class PartOut {
 public:
  explicit PartOut(midi::MidiOutPort& port) : port_(&port) {}
  void setMix(const PartMix& mix) { mix_ = mix; }
  const PartMix& mix() const { return mix_; }
  midi::MidiOutPort& port() const { return *port_; }

  // `delayUs`: the word sounds that long after its tick (humanised).
  void send(Part part, uint32_t word, uint32_t delayUs = 0) const {
    const uint32_t status = word & 0xF0;
    const uint32_t velocity = (word >> 16) & 0x7F;
    if (status == 0x90 && velocity != 0) {
      const uint32_t level = mix_.levelOf(part);
      if (mix_.mutedOf(part) || level == 0) return;
      if (level < kFullLevel) {
        // Rounded, and never down to 0, which would turn the strike into a
        // release.
        uint32_t scaled = (velocity * level + kFullLevel / 2) / kFullLevel;
        if (scaled == 0) scaled = 1;
        word = (word & 0xFFFF) | (scaled << 16);
      }
    }
    port_->sendPart(part, word, delayUs);
  }

 private:
  midi::MidiOutPort* port_;
  PartMix mix_;
};

}  // namespace kov::playback
