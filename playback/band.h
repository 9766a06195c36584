#pragma once

#include <array>
#include <cstdint>

#include "playback/band_style.h"
#include "playback/midi/midi_out_port.h"
#include "playback/part_mix.h"
#include "playback/play_order.h"
#include "playback/tick_loop.h"
#include "playback/voicing.h"
#include "song/song.h"

namespace kov::playback {

inline constexpr uint8_t kBassChannel = 1;   // MIDI channel 2
inline constexpr uint8_t kDrumChannel = 9;   // MIDI channel 10, beside the count click
inline constexpr uint8_t kLowestBass = 28;   // E1
inline constexpr uint8_t kHighestBass = 55;  // G3

// How late a humanised note may sound after its tick: a few milliseconds,
// as a player sits a little behind the beat, and never more than a quarter
// of the tick, so that even at the fastest tempo it stays clear of the next
// tick. A note drawn `late` (0..255) sounds late * mostLateUs / 255 after
// its tick.
inline constexpr uint32_t kMostLateUs = 6000;
uint32_t mostLateUs(TickPeriod period);
uint32_t lateUs(uint8_t late, uint32_t mostLate);

// One note the band plays in the bar being prepared.
struct BandNote {
  uint8_t tick = 0;  // 0..47
  uint8_t key = 0;
  uint8_t velocity = 0;
  uint8_t length = 0;  // ticks until its Note Off, unless the part strikes the key again
  Part part = Part::kBass;
  uint8_t late = 0;  // how far behind its tick it sounds (see lateUs); 0 unhumanised
};

// The bass and the drums of a performance, beside the chords: it is prepared
// at every bar from the same play order and chart, and played on the same
// ticks, so live play and every export hear the same band. Everything it
// chooses comes from the style's tables and from a generator seeded by the
// chart and the position in the play order: a line changes from chorus to
// chorus and is the same every time the song plays.
class Band {
 public:
  explicit Band(midi::MidiOutPort& port) : out_(port) {}

  void setMix(const PartMix& mix) { out_.setMix(mix); }

  // A performance starts: `style` nullptr keeps the band silent. With a style
  // the bass's Program Change goes out on its channel.
  void start(const BandStyle* style, bool humanise, const song::Song& song);
  // Plans the bar of the entry at `orderPos`, its chords voiced in `here`
  // and those of the next entry in `next` (the next chorus may play in
  // another key); a count bar and the end mark plan nothing.
  void prepareBar(const PlayOrder& order, int orderPos, const VoicedChart& here,
                  const VoicedChart& next);
  // The Note Offs due at `tick` of the bar, then its Note Ons, each as late
  // as it was drawn, up to `mostLate` microseconds. A note that gives way to
  // the next one of its part is released as that one sounds.
  void playTick(int tick, uint32_t mostLate);
  // How late the chords struck at `tick` of the bar sound, in microseconds:
  // with the band humanised the whole chord moves a little behind the tick,
  // as a player's hands do; otherwise, and always without the band, 0.
  uint32_t chordDelayUs(int tick, uint32_t mostLate) const;
  // Note Offs for every band note sounding (stop, pause, the end).
  void release();

  const BandStyle* style() const { return style_; }
  // The bar planned last, in tick order.
  const BandNote* planned() const { return plan_.data(); }
  int plannedCount() const { return planCount_; }

 private:
  struct Sounding {
    uint8_t key = 0;
    uint32_t offAt = 0;  // tick count of its Note Off
    bool on = false;
  };

  void planBass(const PlayOrder& order, int orderPos, bool lastBar, uint64_t& rng);
  void planDrums(const PlayOrder& order, int orderPos, bool lastBar, uint64_t& rng);
  void add(uint8_t tick, uint8_t key, uint8_t velocity, uint8_t length, Part part);
  void noteOff(Part part, Sounding& s, uint32_t delayUs);

  PartOut out_;
  const BandStyle* style_ = nullptr;
  const song::Song* song_ = nullptr;
  const VoicedChart* here_ = nullptr;
  const VoicedChart* next_ = nullptr;
  bool humanise_ = true;
  uint64_t seed_ = 0;
  // Where the lateness of the bar planned last is drawn from.
  uint64_t timingSeed_ = 0;

  std::array<BandNote, 128> plan_{};
  int planCount_ = 0;
  int nextNote_ = 0;

  // The tick count since the start, which the Note Offs are timed by.
  uint32_t now_ = 0;
  Sounding bass_;
  std::array<Sounding, 16> drums_{};
  // The last bass note planned, which the next one is placed near.
  int lastBass_ = 0;
  // The chord sounding at the end of the bar planned last; none after a
  // count bar. The same chord written again is no change.
  VoicedChord lastChord_{};
  bool walkingUp_ = true;
};

}  // namespace kov::playback
