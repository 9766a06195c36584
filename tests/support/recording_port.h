#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "playback/midi/midi_out_port.h"

namespace kov::test {

// Keeps every word sent, in order, with the virtual time of sending when a
// clock is attached, and the delay it was sent with (0 for a plain send).
class RecordingPort final : public midi::MidiOutPort {
 public:
  RecordingPort() = default;
  explicit RecordingPort(platform::Clock& clock) : clock_(&clock) {}

  void send(uint32_t word) override { sendDelayed(word, 0); }
  void sendDelayed(uint32_t word, uint32_t delayUs) override {
    words.push_back(word);
    delays.push_back(delayUs);
    if (clock_) times.push_back(clock_->nowMs());
  }
  void clear() {
    words.clear();
    delays.clear();
    times.clear();
  }
  std::vector<uint32_t> words;
  std::vector<uint32_t> delays;  // microseconds, one for each word
  std::vector<uint32_t> times;   // filled only with a clock

 private:
  platform::Clock* clock_ = nullptr;
};

// The notes of `channel` left sounding by `words`, in the order they were
// struck: a Note On with a velocity, not followed by a Note Off or a Note On
// with velocity 0 of the same note. Read from the stream itself, so a test
// does not take them from the code it checks.
inline std::vector<uint8_t> notesLeftSounding(const std::vector<uint32_t>& words, int channel) {
  std::vector<uint8_t> sounding;
  for (uint32_t w : words) {
    const uint32_t status = w & 0xF0;
    if ((w & 0x0F) != static_cast<uint32_t>(channel) || (status != 0x80 && status != 0x90))
      continue;
    const auto note = static_cast<uint8_t>((w >> 8) & 0x7F);
    const bool on = status == 0x90 && ((w >> 16) & 0x7F) != 0;
    sounding.erase(std::remove(sounding.begin(), sounding.end(), note), sounding.end());
    if (on) sounding.push_back(note);
  }
  return sounding;
}

}  // namespace kov::test
