#pragma once

#include <array>

#include "harmony/chord_cell.h"
#include "song/markers.h"
#include "song/song.h"

namespace kov::song {

inline constexpr int kCellsPerRow = 16;

// The four bars last copied, kept by the main window for the whole run. It is
// not part of the song: clearing and loading leave it alone.
struct RowClipboard {
  std::array<harmony::ChordCell, kCellsPerRow> cells{};
  // Set by the first copy and never cleared; enables the paste entry.
  bool pasteAvailable = false;
};

// Four-bar edits of row r (0..17). The chart keeps its 72 bars: a delete pulls
// the rows below up and empties the last row, an insert or paste pushes them
// down and drops the last row. Cells move with all eight bytes; vacated cells
// are emptied completely. Every edit but the copy resets the markers
// (ResetMarkers) and asks for the shading. A row outside 0..17 changes nothing.
EditResult DeleteRow(Song& song, int row);
EditResult InsertRow(Song& song, int row);
EditResult CopyRow(const Song& song, int row, RowClipboard& clipboard);
// Pastes whatever the clipboard holds (all empty before the first copy);
// whether pasting is offered at all is the caller's, from pasteAvailable.
EditResult PasteRow(Song& song, int row, const RowClipboard& clipboard);

}  // namespace kov::song
