#pragma once

#include <string>
#include <vector>

#include "charts/lead_sheet.h"
#include "song/song.h"

namespace kov::charts {

// What a chart says beside its chords that the song file has no place for:
// the composer and the names of the sections, each at the chart bar
// (0-based) it starts, so that a chart written from the song or its text
// can show them.
struct ChartNotes {
  struct Section {
    int bar = 0;
    std::string name;
    friend bool operator==(const Section&, const Section&) = default;
  };
  std::string composer;
  std::vector<Section> sections;
  bool empty() const { return composer.empty() && sections.empty(); }
  friend bool operator==(const ChartNotes&, const ChartNotes&) = default;
};

// A lead sheet fitted to the program's song: 72 bars of four cells and the
// settings, with a warning for everything that could not be carried exactly.
struct FitResult {
  song::Song song;
  ChartNotes notes;
  Warnings warnings;
  std::string error;  // the sheet cannot be played at all (a meter the chart has no bars for)
  bool ok() const { return error.empty(); }
};

// The written bars in the order a performance plays them: repeats with
// their endings, D.C. and D.S. (after which repeats are not taken again and
// only the last ending is played), al Fine and al Coda. Indexes into
// `sheet.bars`. Stops after `limit` bars, which the caller reports.
std::vector<int> unrollBars(const LeadSheet& sheet, Warnings& warnings, size_t limit = 4096);

// Fits the sheet: unrolls it; a 4/4 (or 2/2) chart goes bar for bar, beat
// for beat, 3/4, 6/8 and 12/8 bars fill one chart bar each for the patterns
// of three, six and twelve counts, a song in 2/4 pairs its bars; an intro
// section at the start becomes introBars and an ending or coda section at
// the end endingBars, when they are whole rows the marker rules allow; the
// tempo snaps to the nearest tempo row, the key to `key`, the style to a
// factory pattern. Other meters (5/4, 6/4, 9/8 ...) are refused. The song
// is a new one: instrument 0, three choruses, the whole song in the play
// range and no file path.
FitResult fitLeadSheet(const LeadSheet& sheet);

}  // namespace kov::charts
