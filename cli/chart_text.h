#pragma once

#include <string>
#include <string_view>

#include "charts/fitter.h"
#include "harmony/note_names.h"
#include "patterns/pattern_bank.h"
#include "song/song.h"

namespace kov::cli {

// The notation the chart is named in: the song's relative flag and key with
// the view settings of the window (flats, Roman numerals and concert pitch at
// start).
harmony::Notation chartNotation(const song::SongSettings& settings, bool sharps, bool letters,
                                harmony::InstrumentView view = harmony::InstrumentView::Concert);

// Name of instrument row 0..30 as the instrument list shows it; "?" for a
// row the list does not have.
std::string_view instrumentName(int row);

// The chart as text: a header of the song's settings and markers under the
// window's captions, then every row of four bars that holds a chord, led by
// the number of its first bar as the window's row labels are. Each bar shows
// its four cells' symbols, each cell padded to the widest symbol so that an
// empty cell stays an empty column.
// `notes`, of a chart the song was read from, add its composer and its
// sections with the bar each starts at to the header.
std::string chartText(const song::Song& song, const patterns::PatternBank& bank,
                      const harmony::Notation& notation, const charts::ChartNotes* notes = nullptr);

// One line per bar 1..72: the bar number and the four cells' symbols,
// tab-separated; an empty cell is an empty field.
std::string tsvText(const song::Song& song, const harmony::Notation& notation);

}  // namespace kov::cli
