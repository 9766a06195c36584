#include "playback/midi/midi_file_writer.h"

#include "platform/text_file.h"
#include "playback/midi/short_message.h"

namespace kov::midi {
namespace {

void putBigEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Variable-length quantity: seven bits a byte, high bit set on all but the last.
void putVariable(std::string& out, uint32_t value) {
  char buf[5];
  int n = 0;
  buf[n++] = static_cast<char>(value & 0x7F);
  while ((value >>= 7) != 0) buf[n++] = static_cast<char>(0x80 | (value & 0x7F));
  while (n > 0) out.push_back(buf[--n]);
}

}  // namespace

void MidiFileWriter::setTick(uint32_t tick) {
  if (tick > tick_) tick_ = tick;
}

void MidiFileWriter::send(uint32_t word) {
  const auto status = static_cast<uint8_t>(word & 0xFF);
  const auto d1 = static_cast<uint8_t>((word >> 8) & 0xFF);
  const auto d2 = static_cast<uint8_t>((word >> 16) & 0xFF);
  if (status < 0x80 || status >= 0xF0 || d1 >= 0x80) return;
  if (shortMessageLength(status) == 3 && d2 >= 0x80) return;
  events_.push_back({tick_, word});
}

std::string MidiFileWriter::bytes() const {
  std::string track;
  // Tempo and a 4/4 signature: 24 MIDI clocks to a click, 8 32nds a quarter.
  putVariable(track, 0);
  track += "\xFF\x51\x03";
  putBigEndian(track, tempo_ & 0xFFFFFF, 3);
  putVariable(track, 0);
  track += std::string("\xFF\x58\x04\x04\x02\x18\x08", 7);

  uint32_t last = 0;
  for (const Event& e : events_) {
    putVariable(track, e.tick - last);
    last = e.tick;
    const auto status = static_cast<uint8_t>(e.word & 0xFF);
    const int length = shortMessageLength(status);
    for (int i = 0; i < length; ++i) track.push_back(static_cast<char>((e.word >> (8 * i)) & 0xFF));
  }
  putVariable(track, tick_ - last);
  track += std::string("\xFF\x2F\x00", 3);

  std::string file = "MThd";
  putBigEndian(file, 6, 4);
  putBigEndian(file, 0, 2);  // format 0
  putBigEndian(file, 1, 2);  // one track
  putBigEndian(file, kDivision, 2);
  file += "MTrk";
  putBigEndian(file, static_cast<uint32_t>(track.size()), 4);
  file += track;
  return file;
}

int MidiFileWriter::save(const std::string& path) const {
  return platform::writeFileAtomic(path, bytes());
}

}  // namespace kov::midi
