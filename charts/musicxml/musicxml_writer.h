#pragma once

#include <string>

#include "charts/lead_sheet.h"

namespace kov::charts {

// Writes a lead sheet as a partwise MusicXML score that notation programs
// open: one part of slash notes, one per counted beat, with a <harmony> for
// each chord (kind, degrees and the chart's own spelling as its text), the
// title, composer, key, meter and tempo, the section names as rehearsal
// marks, and the repeats, endings and jumps the sheet has. A sheet in
// degrees is written in the letters of its key and marked so that reading
// it back gives the degrees again.
std::string writeMusicXml(const LeadSheet& sheet);

// The same score packed as a compressed .mxl archive. False with `error`
// set when the archive cannot be made.
bool writeMxl(const LeadSheet& sheet, std::string& bytes, std::string& error);

}  // namespace kov::charts
