#pragma once

#include "harmony/note_names.h"
#include "song/song.h"

namespace kov::song {

// Moves the song by `semitones`. In an absolute song every chord's root and
// its on-chord bass move (pitch class + 1, wrapping within the octave); in a
// relative song the chords are degrees, so only the key moves. Empty cells
// and bytes outside 1..12, which name no pitch, stay as they are.
void transposeSong(Song& song, int semitones);

// The song as a player of `view` reads it: moved up by the instrument's
// interval. For writers that name chords from the cells without a Notation
// (a Notation carries the view itself); the copy is for showing only, never
// to be played or saved as the song.
Song songAsWritten(const Song& song, harmony::InstrumentView view);

}  // namespace kov::song
