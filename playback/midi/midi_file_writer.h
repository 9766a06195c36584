#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/midi/midi_out_port.h"

namespace kov::midi {

// A port that records a Standard MIDI File: format 0, one track, 12 ticks
// to the quarter note (the player's ticks per beat). The caller stamps the
// words it sends with setTick(); the track opens with a tempo and a 4/4
// time signature and closes with an end of track at the last stamp.
class MidiFileWriter final : public MidiOutPort {
 public:
  static constexpr uint16_t kDivision = 12;

  // Stamp of the words sent from now on. A stamp before the previous one is
  // taken as the previous one, since a track cannot go back in time.
  void setTick(uint32_t tick);
  uint32_t currentTick() const { return tick_; }
  // Tempo written at tick 0, in microseconds per quarter note.
  void setTempo(uint32_t microsecondsPerQuarter) { tempo_ = microsecondsPerQuarter; }
  uint32_t tempo() const { return tempo_; }

  // Records a channel message; anything that is not a well-formed channel
  // message (status 0x80..0xEF, data bytes below 128) is not written.
  void send(uint32_t word) override;

  // The whole file.
  std::string bytes() const;
  // Writes the file through a temporary one and renames it into place; the
  // result is an error code of platform/error_codes.h (0 = written).
  int save(const std::string& path) const;

  struct Event {
    uint32_t tick;
    uint32_t word;
  };
  const std::vector<Event>& events() const { return events_; }

 private:
  uint32_t tick_ = 0;
  uint32_t tempo_ = 500000;  // 120 beats per minute
  std::vector<Event> events_;
};

}  // namespace kov::midi
