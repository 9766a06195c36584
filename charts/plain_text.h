#pragma once

#include <string>
#include <string_view>

#include "charts/lead_sheet.h"

namespace kov::charts {

// Reads a plain text chart: a title line, header lines ("Key: Eb",
// "Tempo: 120", "Time: 3/4", "Style: Bossa Nova", "Composer: ..."), section
// lines ("[A]", "Intro:") and bars between "|" whose chords spread over the
// bar's beats ("| Dm7 G7 | C^7 . . . |", "." or "/" repeat a beat). Lines of
// chords without bar lines are MMA-style chord lines, one bar each: an
// optional bar number, a chord or "/" to every beat, "z" for no chord and
// "* 4" to repeat the bar ("Cm / Dm / * 4"); "Tempo", "Time" and "Groove"
// lines of such files are read too. Lines that are none of these are left
// out, and their number said.
ReadResult readPlainText(std::string_view bytes);

// The chart as plain text: title, header lines, "[Section]" lines and four
// bars to a line, every beat a cell.
std::string writePlainText(const LeadSheet& sheet, Warnings& warnings);

}  // namespace kov::charts
