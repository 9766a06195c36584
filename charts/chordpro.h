#pragma once

#include <string>
#include <string_view>

#include "charts/lead_sheet.h"

namespace kov::charts {

// True when the bytes look like ChordPro: a directive in braces such as
// {title: ...} or {start_of_grid}.
bool looksLikeChordPro(std::string_view bytes);

// Reads one ChordPro song. Grid sections ({start_of_grid} .. {end_of_grid},
// bars between "|", cells ".", "/" and "%") map beat for beat; chords inline
// in lyrics ("[Am]") give only an order, one chord to a bar unless
// {x_chords_per_bar: N} says more. {title}, {subtitle}/{composer}, {key},
// {tempo}, {time} and {meta: style ...} are read.
ReadResult readChordPro(std::string_view bytes);

// The song as ChordPro with a grid section for each of its sections.
std::string writeChordPro(const LeadSheet& sheet, Warnings& warnings);

}  // namespace kov::charts
