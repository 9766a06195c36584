#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "playback/midi/midi_out_port.h"

namespace kov::test {

// Keeps every word sent, in order, with the virtual time of sending when a
// clock is attached.
class RecordingPort final : public midi::MidiOutPort {
 public:
  RecordingPort() = default;
  explicit RecordingPort(platform::Clock& clock) : clock_(&clock) {}

  void send(uint32_t word) override {
    words.push_back(word);
    if (clock_) times.push_back(clock_->nowMs());
  }
  void clear() {
    words.clear();
    times.clear();
  }
  std::vector<uint32_t> words;
  std::vector<uint32_t> times;  // filled only with a clock

 private:
  platform::Clock* clock_ = nullptr;
};

}  // namespace kov::test
