#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kov::playback {

// The note of the chord a bass figure plays. kBass is the chord's bass note:
// the on-bass where the chord has one, else the root; the others count from
// the root.
enum class Degree : uint8_t {
  kBass,
  kFifth,    // the nearest fifth, above or below
  kFifthUp,  // the fifth above the bass note
  kOctave,   // the bass note an octave up
  // The next ones lie above the bass note.
  kThird,
  kSixth,    // the fifth where the chord's fifth is flat
  kSeventh,  // the chord's seventh, else the minor seventh
};

// One note of a bass figure, in ticks of a 48-tick bar (0..95 for a figure
// of two bars).
struct BassStep {
  uint8_t tick;
  Degree degree;
  uint8_t length;
  uint8_t velocity;
};

// One drum hit: General MIDI percussion key on channel 10.
struct DrumHit {
  uint8_t tick;
  uint8_t key;
  uint8_t velocity;
};

// General MIDI percussion keys the grooves use.
namespace kit {
inline constexpr uint8_t kKick = 36;
inline constexpr uint8_t kSideStick = 37;
inline constexpr uint8_t kSnare = 38;
inline constexpr uint8_t kLowFloorTom = 41;
inline constexpr uint8_t kClosedHat = 42;
inline constexpr uint8_t kHighFloorTom = 43;
inline constexpr uint8_t kPedalHat = 44;
inline constexpr uint8_t kLowTom = 45;
inline constexpr uint8_t kOpenHat = 46;
inline constexpr uint8_t kLowMidTom = 47;
inline constexpr uint8_t kHighMidTom = 48;
inline constexpr uint8_t kCrash = 49;
inline constexpr uint8_t kHighTom = 50;
inline constexpr uint8_t kRide = 51;
inline constexpr uint8_t kRideBell = 53;
inline constexpr uint8_t kTambourine = 54;
inline constexpr uint8_t kCowbell = 56;
inline constexpr uint8_t kCabasa = 69;
inline constexpr uint8_t kMaracas = 70;
}  // namespace kit

// General MIDI programs of the basses (0-based).
namespace bass {
inline constexpr uint8_t kAcoustic = 32;
inline constexpr uint8_t kFinger = 33;
inline constexpr uint8_t kPick = 34;
}  // namespace bass

// A band style: all of it is data, the player has no code for any one style.
struct BandStyle {
  std::string_view name;  // what a song file and the command line call it
  // What the window shows: the Japanese text, translated in the context
  // "BandStyle".
  std::string_view caption;
  uint8_t bassProgram;
  // A walking line of quarter notes instead of the figure.
  bool walking;
  // Triplet feel: off-beat eighths written at tick 6 of a 12-tick beat play
  // at tick 8, the last third of the beat.
  bool swing;
  uint8_t figureBars;  // 1 or 2
  std::span<const BassStep> figure;
  uint8_t grooveBars;  // 1 or 2
  std::span<const DrumHit> groove;
  // Hits a drummer adds now and then, each in about one bar in three, chosen
  // afresh every chorus.
  std::span<const DrumHit> extras;
  // The fill replaces the groove from fillFrom to the end of the bar.
  uint8_t fillFrom;
  std::span<const DrumHit> fill;
};

// Every style, in the order the window lists them.
std::span<const BandStyle> bandStyles();
// The style called `name`, nullptr for none.
const BandStyle* bandStyleNamed(std::string_view name);
// The style a pattern slot plays with: each factory pattern has its own;
// a user's pattern the style of its meter (clicks per bar `count`).
const BandStyle* bandStyleForPattern(int slot, int count);

}  // namespace kov::playback
