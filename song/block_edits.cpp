#include "song/block_edits.h"

#include <algorithm>

namespace kov::song {
namespace {

// Moves cells first .. 271 one row down; the old last row is lost.
void shiftDown(ChordChart& chart, int first) {
  auto& cells = chart.cells;
  std::copy_backward(cells.begin() + first, cells.end() - kCellsPerRow, cells.end());
}

}  // namespace

EditResult DeleteRow(Song& song, int row) {
  if (!validRow(row)) return {};
  auto& cells = song.chart.cells;
  const int s = row * kCellsPerRow;
  std::copy(cells.begin() + s + kCellsPerRow, cells.end(), cells.begin() + s);
  std::fill(cells.end() - kCellsPerRow, cells.end(), harmony::ChordCell{});
  return ResetMarkers(song);
}

EditResult InsertRow(Song& song, int row) {
  if (!validRow(row)) return {};
  auto& cells = song.chart.cells;
  const int s = row * kCellsPerRow;
  shiftDown(song.chart, s);
  std::fill(cells.begin() + s, cells.begin() + s + kCellsPerRow, harmony::ChordCell{});
  return ResetMarkers(song);
}

EditResult CopyRow(const Song& song, int row, RowClipboard& clipboard) {
  if (!validRow(row)) return {};
  const auto& cells = song.chart.cells;
  const int s = row * kCellsPerRow;
  std::copy(cells.begin() + s, cells.begin() + s + kCellsPerRow, clipboard.cells.begin());
  clipboard.pasteAvailable = true;
  return {};
}

EditResult PasteRow(Song& song, int row, const RowClipboard& clipboard) {
  if (!validRow(row)) return {};
  auto& cells = song.chart.cells;
  const int s = row * kCellsPerRow;
  shiftDown(song.chart, s);
  std::copy(clipboard.cells.begin(), clipboard.cells.end(), cells.begin() + s);
  return ResetMarkers(song);
}

}  // namespace kov::song
