#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/error_codes.h"
#include "playback/midi/key_order.h"
#include "playback/midi/midi_out_port.h"

namespace kov::midi {

// The meter a file declares: numerator / 2^denominatorPower, with the
// metronome ticking every clocksPerClick MIDI clocks (24 to a quarter).
struct TimeSignature {
  uint8_t numerator = 4;
  uint8_t denominatorPower = 2;  // 2: quarters, 3: eighths
  uint8_t clocksPerClick = 24;
  friend bool operator==(const TimeSignature&, const TimeSignature&) = default;
};

// A port that records a Standard MIDI File: format 0, one track. The caller
// stamps the words it sends with setTick(). The track opens with its name,
// the time signature and the tempo, carries the tempo changes among the
// messages and closes with an end of track.
//
// A file keeps only the Note Offs that release a sounding note: a player
// sends a release for every voice of a chord, silent ones and repeats
// included, which is harmless to a synthesizer but shows up in an editor as
// thousands of stray events. A note struck twice without a release between
// takes two releases.
//
// Nor does a file leave loose ends where live play may: a note on the
// percussion channel, which a player strikes and never releases (a drum
// sounds out by itself), is released percussionLength() ticks after its
// strike, or as it is struck again or released by the sender if that comes
// sooner; and a Program
// Change that repeats the program in force on its channel is left out.
class MidiFileWriter final : public MidiOutPort {
 public:
  static constexpr uint16_t kDefaultDivision = 12;
  static constexpr uint8_t kPercussionChannel = 9;   // channel 10
  static constexpr uint32_t kDefaultTempo = 500000;  // 120 quarters per minute

  struct Event {
    uint32_t tick;
    uint32_t word;
  };
  struct TempoChange {
    uint32_t tick;
    uint32_t microsecondsPerQuarter;
  };

  // Stamp of the words sent from now on. A stamp before the previous one is
  // taken as the previous one, since a track cannot go back in time.
  void setTick(uint32_t tick);
  uint32_t currentTick() const { return tick_; }

  // Ticks to the quarter note, 1..32767.
  void setDivision(uint16_t ticksPerQuarter);
  uint16_t division() const { return division_; }
  void setTimeSignature(const TimeSignature& meter) { meter_ = meter; }
  // The track name meta event, UTF-8; none when empty.
  void setTrackName(std::string name) { name_ = std::move(name); }
  // The tempo from the current tick on, in microseconds per quarter note
  // (24 bits). A second tempo at the same tick replaces the first.
  void setTempo(uint32_t microsecondsPerQuarter);
  const std::vector<TempoChange>& tempos() const { return tempos_; }
  // The end of track; never before the last stamp or a percussion release.
  void setEndOfTrack(uint32_t tick) { end_ = tick; }
  // Ticks from a percussion strike to its release, at least 1; a sixteenth
  // of the default division unless set.
  void setPercussionLength(uint32_t ticks) { percussionLength_ = ticks > 0 ? ticks : 1; }
  uint32_t percussionLength() const { return percussionLength_; }

  // Records a channel message; anything that is not a well-formed channel
  // message (status 0x80..0xEF, data bytes below 128) is not written, and
  // neither is a Note Off for a key that does not sound.
  void send(uint32_t word) override;
  // Stamped `delayUs` after the current stamp, in the file's ticks at the
  // tempo in force (rounded to the nearest), never before a word sent
  // earlier for its key or channel: a division finer than the performance's
  // ticks keeps a humanised note off their grid.
  void sendDelayed(uint32_t word, uint32_t delayUs) override;

  // The whole file.
  std::string bytes() const;
  // Writes the file through a temporary one and renames it into place.
  platform::ErrorCode save(const std::string& path) const;

  // The messages kept so far, stamped, in the order sent (bytes() writes
  // them in the order of their stamps); a percussion release joins them once
  // a stamp reaches its tick.
  const std::vector<Event>& events() const { return events_; }

 private:
  void sendAt(uint32_t stamp, uint32_t word);
  void releasePercussionUpTo(uint32_t tick);
  void keep(uint32_t tick, uint32_t word);

  uint32_t tick_ = 0;
  uint32_t end_ = 0;
  uint16_t division_ = kDefaultDivision;
  TimeSignature meter_;
  std::string name_;
  std::vector<TempoChange> tempos_{{0, kDefaultTempo}};
  std::vector<Event> events_;
  KeyOrder order_;
  // Note Ons not yet released, per channel and key.
  std::array<std::array<uint16_t, 128>, 16> sounding_{};
  // The program in force on each channel, -1 before the first.
  std::array<int16_t, 16> program_ = [] {
    std::array<int16_t, 16> a{};
    a.fill(-1);
    return a;
  }();
  uint32_t percussionLength_ = kDefaultDivision / 4;
  // Percussion strikes not yet released, by the tick of their release.
  std::vector<Event> percussionReleases_;
};

}  // namespace kov::midi
