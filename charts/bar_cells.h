#pragma once

#include <optional>
#include <string>
#include <vector>

#include "charts/lead_sheet.h"

namespace kov::charts {

// The cells of one written bar as a chart lays them out: a chord, or an
// empty cell (a space, ".", "/" or a slash mark) that extends the chord
// before it. As many cells as beats (or a whole number of beats to every
// cell) is beat for beat. Otherwise cells are not beats: the bar's chords
// share its beats, each chord one, and the beats left over go to the chords
// in order ("C G" is two and two, "C G F" two, one and one). A bar with more
// chords than beats keeps the first ones and says so.
// `surplus` chords stood after the cells kept (see addBarCell).
std::vector<Chord> spreadCells(const std::vector<std::optional<Chord>>& cells,
                               const TimeSignature& time, int barNumber, Warnings& warnings,
                               int surplus = 0);

// No meter has this many beats: a bar of more cells is never read beat for
// beat, and only the order of its first chords counts.
inline constexpr size_t kMaxBarCells = 256;

// Adds a cell to a bar being read. Past kMaxBarCells cells an empty cell
// changes nothing and is not kept, and a chord past kMaxBarCells chords is
// only counted in `surplus`: a bar of millions of cells costs no more memory
// than one of 256.
void addBarCell(std::vector<std::optional<Chord>>& cells, std::optional<Chord> cell, int& surplus);

// The beats a bar is counted in: quarters in x/4 and 2/2 (four of them),
// eighths in x/8.
int countedBeats(const TimeSignature& time);

// The chords of a repeated bar ("x", "%") in the bar that repeats it: those
// that start beyond its length, when the meter changed between them, are
// left out and said so.
std::vector<Chord> repeatedChords(const std::vector<Chord>& chords, const TimeSignature& time,
                                  int barNumber, int song, Warnings& warnings);

// The chords of the bar a reader is closing, after the bars it read before:
// with repeatBars 1 those of the bar before again; with 2 those of the bar two
// before, and the bar before's are kept in secondOfTwo for the next bar, which
// takes them if it holds no chord; otherwise the cells spread over the beats.
// secondOfTwo is let go by every bar that does not start such a pair.
std::vector<Chord> closingBarChords(const std::vector<Bar>& before,
                                    const std::vector<std::optional<Chord>>& cells, int repeatBars,
                                    std::optional<std::vector<Chord>>& secondOfTwo,
                                    const TimeSignature& time, int song, Warnings& warnings,
                                    int surplus = 0);

// Cells a writer gives a bar: one to every counted beat, but four dotted
// quarters in 12/8. spreadCells reads them back to the same positions.
int writtenCells(const TimeSignature& time);

// The chords of a bar in its written cells (nullptr: an empty cell). A
// chord that does not start on a cell, or whose cell is taken, is left out
// and said so (`song` goes into the warning).
std::vector<const Chord*> layCells(const Bar& bar, const TimeSignature& time, int barNumber,
                                   int song, Warnings& warnings);

}  // namespace kov::charts
