#pragma once

#include <string_view>

#include "charts/lead_sheet.h"

namespace kov::charts {

// Reads a MusicXML score (.musicxml, .xml, partwise or timewise) or a
// compressed one (.mxl) into a lead sheet: the chords of the first part that
// has any, placed by divisions, durations, backups, forwards and offsets;
// the meter, key, tempo, title, rehearsal marks, repeats, endings and the
// D.C./D.S./segno/coda/fine marks. One song, or an error.
ReadResult readMusicXml(std::string_view bytes);

}  // namespace kov::charts
