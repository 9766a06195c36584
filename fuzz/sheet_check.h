#pragma once

#include <string>

#include "charts/lead_sheet.h"

namespace kov::fuzz {

// What every chart reader promises of each song it gives: chords stand in
// order inside their bars, under the meter in force there, with pitches 1..12.
// Returns what broke, or an empty string.
std::string checkSheetChords(const charts::LeadSheet& sheet);

}  // namespace kov::fuzz
