#pragma once

#include <array>
#include <cstdint>

#include "song/song.h"

namespace kov::gui {

// One colour per bar, 0xRRGGBB; only the row labels show them.
using BarShading = std::array<uint32_t, song::kBars>;

inline constexpr uint32_t kShadeWhite = 0xFFFFFF;
inline constexpr uint32_t kShadeGrey = 0xDDDDDD;

BarShading whiteShading();

// Intro bars and ending bars grey, all others white. Markers read unchanged
// from a song file may point outside the 72 bars; such bars are skipped.
BarShading computeBarShading(const song::SongSettings& settings);

}  // namespace kov::gui
