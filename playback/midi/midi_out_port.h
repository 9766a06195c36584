#pragma once

#include <cstdint>

namespace kov::midi {

// The one MIDI output of the program. A word is a short channel message:
// status in bits 0-7, first data byte in bits 8-15, second in bits 16-23.
// Sending never fails from the caller's point of view.
class MidiOutPort {
 public:
  virtual ~MidiOutPort() = default;
  virtual void send(uint32_t word) = 0;
};

// Builds a short-message word.
constexpr uint32_t shortMessage(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0) {
  return static_cast<uint32_t>(status) | (static_cast<uint32_t>(data1) << 8) |
         (static_cast<uint32_t>(data2) << 16);
}

}  // namespace kov::midi
