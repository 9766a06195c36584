#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kov::midi {

// The instruments of the list: General MIDI programs 0..30.
inline constexpr int kListedPrograms = 31;

// The peak, full scale 1, that the reference strikes reach on every
// instrument once levelled: the louder strikes of the factory patterns over
// the example songs' chords then peak between -6 and -1 dBFS.
inline constexpr double kReferencePeakDbfs = -2.6;

// How loud the built-in synthesizer plays each instrument of the list with
// one soundfont: the synthesizer's gain, the chord channel's volume
// (controller 7) for each program, and the volume of every other channel
// (the count click's, the band's) that keeps it where the soundfont puts it
// at gain 1 and the default volume 100.
struct ProgramLevels {
  double gain = 1;
  std::array<uint8_t, kListedPrograms> volume{};
  uint8_t otherVolume = 100;
  friend bool operator==(const ProgramLevels&, const ProgramLevels&) = default;
};

// The levels from each program's reference peak (linear, full scale 1, at
// volume 127 and gain 1): each brought to kReferencePeakDbfs by its volume,
// which scales by (value / 127)^2, and where a program would need more than
// volume 127 gives, by a gain above 1 for all, the others' volumes lowered
// to match. A program that made no sound keeps volume 100.
ProgramLevels levelsFromPeaks(const std::array<double, kListedPrograms>& peaks);

// The soundfont a level cache entry belongs to: a file changed in place
// has another size or time and is measured again.
struct SoundfontKey {
  std::string path;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  friend bool operator==(const SoundfontKey&, const SoundfontKey&) = default;
};
// nullopt when the file cannot be looked at.
std::optional<SoundfontKey> soundfontKey(const std::string& path);

// The cache of measured levels: one line a soundfont, the size, the time,
// the gain, the 32 volumes and the path; lines that do not read are passed
// over.
std::optional<ProgramLevels> findLevels(std::string_view cache, const SoundfontKey& key);
// The cache with the entry for `key` put in (in place of an earlier one).
std::string withLevels(std::string_view cache, const SoundfontKey& key,
                       const ProgramLevels& levels);

// ${XDG_CACHE_HOME:-$HOME/.cache}/kov/soundfont-levels; "" when neither is
// set.
std::string levelCachePath();

}  // namespace kov::midi
