#pragma once

#include "charts/fitter.h"
#include "charts/lead_sheet.h"
#include "song/song.h"

namespace kov::charts {

// The lead sheet of a song, for the writers: bars 1..END with the chords of
// their cells, an "Intro" and an "Ending" section where the markers set
// them, the tempo row as quarter notes a minute, the key, and the pattern
// as a style that reads back to the same slot. `patternCount` is the clicks
// per bar of the song's pattern: 3, 6 and 12 write the bars in 3/4, 6/8 and
// 12/8 (in 3/4 the fourth cell has no beat and is left out, and said so).
// A negative count takes the factory bank's. Chords in the bars after END
// are not written, and said so.
LeadSheet sheetFromSong(const song::Song& song, Warnings& warnings, int patternCount = -1);

// Puts back what the chart a song was read from said beside its chords: the
// composer, and each section's name on the bar it starts. The intro and
// ending the song's markers make keep their kind under the chart's name.
void applyNotes(const ChartNotes& notes, LeadSheet& sheet);

}  // namespace kov::charts
