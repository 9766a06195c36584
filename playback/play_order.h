#pragma once

#include <array>
#include <cstdint>

#include "song/song.h"

namespace kov::playback {

inline constexpr int kPlayOrderSize = 1025;
inline constexpr uint8_t kCountBar = 254;
inline constexpr uint8_t kEndMark = 255;

// The bars of a performance in playing order: bar indexes 0..71, count bars
// and one end mark. Entries behind the end mark keep what an earlier
// performance left there.
struct PlayOrder {
  std::array<uint8_t, kPlayOrderSize> entries{};
  uint8_t operator[](int i) const { return entries[static_cast<size_t>(i)]; }
  // The entry at `i`, an end mark outside the order: a player reading past
  // its last entry stops there.
  uint8_t at(int i) const { return i >= 0 && i < kPlayOrderSize ? (*this)[i] : kEndMark; }
};

// True for an entry that names a bar of the chart.
constexpr bool isBar(uint8_t entry) {
  return entry < song::kBars;
}

// Unrolls the markers of `settings` into `order`: one count bar first,
// choruses, the intro skipped on repeats, the ending on the last chorus.
// Markers read from a damaged file can make the order endless or name bars
// outside the chart; the order then ends with an end mark, at the latest in
// the last entry, so the performance always ends and every entry before the
// end mark is a bar of the chart or a count bar. Returns false when the
// order had to be cut short so.
bool BuildPlayOrder(const song::SongSettings& settings, PlayOrder& order);

// Count bars before the first bar, 0..2: 1 is what BuildPlayOrder writes, 0
// starts on the first bar, 2 adds one more. Returns false when the order no
// longer fits; its last entry is then the end mark.
bool SetCountIn(PlayOrder& order, int bars);

}  // namespace kov::playback
