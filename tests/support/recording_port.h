#pragma once

#include <cstdint>
#include <vector>

#include "playback/midi/midi_out_port.h"

namespace kov::test {

// Keeps every word sent, in order, with the virtual time of sending when a
// clock is attached.
class RecordingPort final : public midi::MidiOutPort {
 public:
  void send(uint32_t word) override { words.push_back(word); }
  void clear() { words.clear(); }
  std::vector<uint32_t> words;
};

}  // namespace kov::test
