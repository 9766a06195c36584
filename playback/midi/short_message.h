#pragma once

#include <cstdint>

namespace kov::midi {

// A short message word taken apart, for the backends that do not take raw
// bytes. Only the channel messages the player sends have a kind; anything
// else, and any message with a data byte above 127, is kOther and is dropped.
struct ShortMessage {
  enum Kind { kOther, kNoteOff, kNoteOn, kProgramChange };
  Kind kind = kOther;
  uint8_t channel = 0;  // 0..15
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

constexpr ShortMessage decodeShortMessage(uint32_t word) {
  const auto status = static_cast<uint8_t>(word & 0xFF);
  const auto d1 = static_cast<uint8_t>((word >> 8) & 0xFF);
  const auto d2 = static_cast<uint8_t>((word >> 16) & 0xFF);
  ShortMessage m;
  m.channel = status & 0x0F;
  m.data1 = d1;
  m.data2 = d2;
  const bool dataOk = d1 < 0x80 && d2 < 0x80;
  switch (status & 0xF0) {
    case 0x80:
      m.kind = dataOk ? ShortMessage::kNoteOff : ShortMessage::kOther;
      break;
    case 0x90:
      m.kind = dataOk ? ShortMessage::kNoteOn : ShortMessage::kOther;
      break;
    case 0xC0:
      m.kind = d1 < 0x80 ? ShortMessage::kProgramChange : ShortMessage::kOther;
      m.data2 = 0;
      break;
    default:
      m.kind = ShortMessage::kOther;
      break;
  }
  return m;
}

// Bytes of the message on the wire: 3 for notes, 2 for a program change.
constexpr int shortMessageLength(uint8_t status) {
  const int high = status & 0xF0;
  return (high == 0xC0 || high == 0xD0) ? 2 : 3;
}

}  // namespace kov::midi
