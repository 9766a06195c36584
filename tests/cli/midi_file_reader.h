#pragma once

// Reads back the Standard MIDI Files kov-render writes (no running status).

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kov::test {

struct Stamped {
  uint32_t tick;
  uint32_t word;
  friend bool operator==(const Stamped&, const Stamped&) = default;
};

inline void PrintTo(const Stamped& s, std::ostream* os) {
  *os << "{tick " << s.tick << ", 0x" << std::hex << s.word << std::dec << "}";
}

// A Standard MIDI File taken apart: the header, the meta events and the
// channel messages with their absolute ticks.
struct MidiFile {
  int format = -1, tracks = -1, division = -1;
  uint32_t tempo = 0;           // the first tempo
  std::vector<Stamped> tempos;  // every tempo, microseconds a quarter as the word
  std::string timeSignature;    // the four data bytes
  std::string trackName;
  std::vector<Stamped> messages;
  int64_t endOfTrack = -1;
  // A meta event other than a tempo or the end among the messages.
  bool metaAfterMessages = false;

  // Microseconds from the start to `tick` by the file's own tempo map.
  double microsecondsAt(uint32_t tick) const {
    double us = 0;
    uint32_t from = 0, tempoNow = 500000;
    for (const Stamped& t : tempos) {
      if (t.tick >= tick) break;
      us += static_cast<double>(t.tick - from) * tempoNow / division;
      from = t.tick;
      tempoNow = t.word;
    }
    return us + static_cast<double>(tick - from) * tempoNow / division;
  }
  std::string error;
};

inline MidiFile readMidiFile(const std::string& bytes) {
  MidiFile f;
  size_t p = 0;
  auto u8 = [&]() -> uint32_t { return p < bytes.size() ? static_cast<uint8_t>(bytes[p++]) : 0; };
  auto be = [&](int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | u8();
    return v;
  };
  auto vlq = [&]() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t b = u8();
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    return v;
  };
  if (bytes.compare(0, 4, "MThd") != 0 || (p = 4, be(4)) != 6) return f.error = "no MThd", f;
  f.format = static_cast<int>(be(2));
  f.tracks = static_cast<int>(be(2));
  f.division = static_cast<int>(be(2));
  if (bytes.compare(p, 4, "MTrk") != 0) return f.error = "no MTrk", f;
  p += 4;
  const size_t length = be(4);
  const size_t end = p + length;
  if (end != bytes.size()) return f.error = "track length is not the rest of the file", f;
  uint32_t tick = 0;
  while (p < end && f.endOfTrack < 0) {
    tick += vlq();
    const uint32_t status = u8();
    if (status == 0xFF) {
      const uint32_t type = u8();
      const uint32_t length = vlq();
      const std::string data = bytes.substr(p, length);
      p += length;
      if (!f.messages.empty() && type != 0x2F && type != 0x51) f.metaAfterMessages = true;
      if (type == 0x51 && length == 3) {
        const uint32_t tempo = (static_cast<uint8_t>(data[0]) << 16) |
                               (static_cast<uint8_t>(data[1]) << 8) | static_cast<uint8_t>(data[2]);
        if (f.tempos.empty()) f.tempo = tempo;
        f.tempos.push_back({tick, tempo});
      } else if (type == 0x58) {
        f.timeSignature = data;
      } else if (type == 0x03) {
        f.trackName = data;
      } else if (type == 0x2F) {
        f.endOfTrack = tick;
      }
    } else if (status >= 0x80 && status < 0xF0) {
      uint32_t word = status | (u8() << 8);
      if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0) word |= u8() << 16;
      f.messages.push_back({tick, word});
    } else {
      return f.error = "unexpected byte in the track", f;
    }
  }
  if (p != end) f.error = "bytes after the end of the track";
  return f;
}

}  // namespace kov::test
