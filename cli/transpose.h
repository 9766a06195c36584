#pragma once

#include "song/song.h"

namespace kov::cli {

// Moves the song by `semitones`. In an absolute song every chord's root and
// its on-chord bass move (pitch class + 1, wrapping within the octave); in a
// relative song the chords are degrees, so only the key moves. Empty cells
// and bytes outside 1..12, which name no pitch, stay as they are.
void transposeSong(song::Song& song, int semitones);

}  // namespace kov::cli
