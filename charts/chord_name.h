#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "harmony/chord_cell.h"
#include "harmony/note_names.h"

namespace kov::charts {

// A chord name read into the cell that plays it.
struct ParsedChord {
  harmony::ChordCell cell;
  // The root (and bass) were written as degrees: Roman numerals, ASCII
  // ("bVII7", "IIm7", lower case for minor: "ii7") or the program's own
  // ("Ⅱm7", "Ⅶb7"). Then root and bass are degree + 1 above the key.
  bool roman = false;
  // Empty when the cell is exactly the chord; otherwise what the cell could
  // not hold ("dim7", "sus2", "alt", "power chord", "no3" ...), for the
  // warning that says what the chord became.
  std::string approximation;
};

// Reads one chord name: a root (letter with #, b, ♯ or ♭, or a degree), the
// quality and tensions in the usual spellings (C Cm C- Cmin Cmaj7 CM7 C^7
// CΔ7 C7 C6 C69 C6/9 Cm7b5 Cø Ch7 Cdim Co C° C+ Caug C7#5 C7b9 C9 C11 C13
// C7alt Csus C7sus4 Cadd9 ...), the program's own symbols (Cm7(9)/G,
// G7(+9)(+11)(-13)(+5), CmM7, C6sus4) and an on-chord bass after "/". A bass
// equal to the root is kept: it sounds an octave below. nullopt when the
// text is not a chord name.
std::optional<ParsedChord> parseChordName(std::string_view text);

// How a writer spells a chord.
enum class ChordSpelling {
  // As the chart shows it (ChordSymbol), letters with flats or, in a
  // relative song, the Roman degrees; a bass equal to the root is written
  // out ("C/C") so that it survives the trip, and the dim cell is written
  // "dim7", the chord it sounds.
  Symbol,
  // The compact names of iReal Pro charts: C-7, C^7, Ch7, Co7, C+, C7sus,
  // C7b9#11, C69; always letters with flats.
  IReal,
  // As Symbol, with degrees as ASCII Roman numerals and their accidental
  // before them (IIm7/V, bVII7), which other programs' chord readers take.
  Ascii,
};

// The name of a non-empty cell. `relative` says that root and bass are
// degrees: Symbol spelling then writes Roman numerals; IReal spelling
// names them in `key`.
std::string chordName(const harmony::ChordCell& cell, ChordSpelling spelling, bool relative = false,
                      int key = 0);

// The cell with the fields that neither the symbol nor the sound of its
// quality use cleared (a diminished or augmented chord ignores the fifth,
// seventh and tensions; an empty cell is all zeros): two cells that play
// and read alike compare equal after it.
harmony::ChordCell canonicalCell(const harmony::ChordCell& cell);

}  // namespace kov::charts
