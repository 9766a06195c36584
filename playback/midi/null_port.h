#pragma once

#include "playback/midi/midi_out_port.h"

namespace kov::midi {

// A port that drops every message: KOV_MIDI_OUT=null, for runs without sound.
class NullPort final : public MidiOutPort {
 public:
  void send(uint32_t) override {}
};

}  // namespace kov::midi
