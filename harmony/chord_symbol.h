#pragma once

#include <string>

#include "harmony/chord_cell.h"
#include "harmony/note_names.h"

namespace kov::harmony {

// The text of a non-empty chord cell, e.g. "Cm7(9)/G". Fields outside their
// ranges (only a damaged song file holds them) never fail: an unknown root or
// bass is named "?", and an unknown quality, tension or fifth adds nothing.
std::string ChordSymbol(const ChordCell& cell, const Notation& notation);

}  // namespace kov::harmony
