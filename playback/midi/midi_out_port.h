#pragma once

#include <cstdint>

namespace kov::midi {

// The parts of a performance. The drums and the count click share the
// percussion channel, so only the sender can tell them apart.
enum class Part : uint8_t { kChords, kBass, kDrums, kCount };
inline constexpr int kParts = 4;

// The one MIDI output of the program. A word is a short channel message:
// status in bits 0-7, first data byte in bits 8-15, second in bits 16-23.
// Sending never fails from the caller's point of view.
class MidiOutPort {
 public:
  virtual ~MidiOutPort() = default;
  virtual void send(uint32_t word) = 0;
  // A word meant to sound `delayUs` microseconds after it is sent: a
  // humanised note a little behind its tick, off the grid of the ticks. A
  // port that keeps time places it there, never ahead of a word sent before
  // it for the same key or channel (KeyOrder); the others send it at once.
  virtual void sendDelayed(uint32_t word, uint32_t /*delayUs*/) { send(word); }
  // A word of one part, `delayUs` as above. Only a port that keeps the parts
  // apart (a MIDI file with a track per part) needs to know; the others hear
  // the plain word.
  virtual void sendPart(Part /*part*/, uint32_t word, uint32_t delayUs) {
    if (delayUs == 0) {
      send(word);
    } else {
      sendDelayed(word, delayUs);
    }
  }
};

// Builds a short-message word.
constexpr uint32_t shortMessage(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0) {
  return static_cast<uint32_t>(status) | (static_cast<uint32_t>(data1) << 8) |
         (static_cast<uint32_t>(data2) << 16);
}

}  // namespace kov::midi
