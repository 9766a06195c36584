/*
 * Checks that copying, deleting, inserting and pasting act on whole rows of sixteen cells. Each
 * cell of the test song carries bytes that name its position, and an expected chart is written as
 * a list of source rows, so a wrong shift shows up as cells from the wrong place. The edits change
 * the Song passed in and report through an EditResult, while copied cells travel in a RowClipboard
 * that the test holds. To bring a row back, the copy has to come before the delete and the paste.
 */
#include "song/block_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song_test_support.h"

namespace kov::song {
namespace {

using harmony::ChordCell;

// A cell that names its own position, with every byte in use, so any move
// shows which cell went where.
ChordCell tagged(int index) {
  // The last byte wraps at 256, so indexes 4 and 260 share it; index / 100 (0 against 2) tells
  // them apart. The first byte runs from 1 to 12, so no tagged cell looks empty.
  return ChordCell::fromBytes({static_cast<uint8_t>(index % 12 + 1),
                               static_cast<uint8_t>(index % 5), static_cast<uint8_t>(index % 3),
                               static_cast<uint8_t>(index / 16 % 4), static_cast<uint8_t>(1),
                               static_cast<uint8_t>(index % 4 == 0 ? 2 : 1),
                               static_cast<uint8_t>(index / 100), static_cast<uint8_t>(index)});
}

// A song whose every cell is tagged, with markers and settings far from the
// defaults.
Song taggedSong() {
  Song song;
  for (int i = 0; i < kCells; ++i) song.chart.cells[static_cast<size_t>(i)] = tagged(i);
  setMarkers(song.settings, {40, 8, 4, 9, 32, 5});
  song.settings.countMode = 1;
  song.settings.title = "Tagged";
  return song;
}

// Expected chart after an edit: for each row of the result, the row of the
// tagged chart it holds (-1: all bytes 0, -2: the clipboard).
std::vector<ChordCell> chartOfRows(const std::vector<int>& rows, const RowClipboard& clip) {
  std::vector<ChordCell> cells;
  for (int r : rows) {
    for (int k = 0; k < kCellsPerRow; ++k) {
      if (r == -1) {
        cells.push_back(ChordCell{});
      } else if (r == -2) {
        cells.push_back(clip.cells[static_cast<size_t>(k)]);
      } else {
        cells.push_back(tagged(r * kCellsPerRow + k));
      }
    }
  }
  return cells;
}

std::vector<int> rowsWith(int from, int to) {
  std::vector<int> v;
  for (int r = from; r <= to; ++r) v.push_back(r);
  return v;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<ChordCell> cellsOf(const Song& song) {
  return {song.chart.cells.begin(), song.chart.cells.end()};
}

struct EditCase {
  const char* name;
  enum { Delete, Insert, Paste } edit;
  int row;
  std::vector<int> rows;  // see chartOfRows
};

TEST(BlockEdits, MoveWholeRowsAndKeepSeventyTwoBars) {
  RowClipboard clip;
  for (int k = 0; k < kCellsPerRow; ++k) {
    // The fifth byte is 0 here and 1 in every tagged cell, so a pasted cell cannot be mistaken for
    // one that was moved.
    clip.cells[static_cast<size_t>(k)] = ChordCell::fromBytes({3, 1, 0, 2, 0, 0, 0, 9});
  }
  clip.pasteAvailable = true;
  // A delete pulls later rows up and leaves a zero row at the bottom: deleting row 6 gives rows 0
  // to 5, 7 to 17 and a blank, 18 in all. An insert or paste pushes rows down instead, and row 17
  // drops off the end.
  const std::vector<EditCase> cases = {
      {"delete row 0", EditCase::Delete, 0, join(rowsWith(1, 17), {-1})},
      {"delete row 6", EditCase::Delete, 6, join(join(rowsWith(0, 5), rowsWith(7, 17)), {-1})},
      {"delete the last row", EditCase::Delete, 17, join(rowsWith(0, 16), {-1})},
      {"insert at row 0", EditCase::Insert, 0, join({-1}, rowsWith(0, 16))},
      {"insert at row 9", EditCase::Insert, 9, join(join(rowsWith(0, 8), {-1}), rowsWith(9, 16))},
      {"insert at the last row", EditCase::Insert, 17, join(rowsWith(0, 16), {-1})},
      {"paste at row 0", EditCase::Paste, 0, join({-2}, rowsWith(0, 16))},
      {"paste at row 4", EditCase::Paste, 4, join(join(rowsWith(0, 3), {-2}), rowsWith(4, 16))},
      {"paste at the last row", EditCase::Paste, 17, join(rowsWith(0, 16), {-2})},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Song song = taggedSong();
    EditResult result;
    switch (c.edit) {
      case EditCase::Delete:
        result = DeleteRow(song, c.row);
        break;
      case EditCase::Insert:
        result = InsertRow(song, c.row);
        break;
      case EditCase::Paste:
        result = PasteRow(song, c.row, clip);
        break;
    }
    EXPECT_TRUE(result.accepted());
    EXPECT_TRUE(result.shading);
    EXPECT_EQ(cellsOf(song), chartOfRows(c.rows, clip));
    // Markers go back to the whole song; choruses, count mode and title stay.
    EXPECT_EQ(markersOf(song.settings), (Markers{72, 0, 0, 1, 72, 5}));
    EXPECT_EQ(song.settings.countMode, 1);
    EXPECT_EQ(song.settings.title, "Tagged");
  }
}

TEST(BlockEdits, EditsAfterEndStillResetTheMarkers) {
  // END is bar 40, the end of row 9, so row 10 is the first row past it and row 17 the last of the
  // chart.
  for (int row : {10, 17}) {
    Song song = taggedSong();
    DeleteRow(song, row);
    EXPECT_EQ(markersOf(song.settings), (Markers{72, 0, 0, 1, 72, 5})) << "row " << row;
  }
}

TEST(BlockEdits, CopyChangesNeitherChartNorMarkers) {
  Song song = taggedSong();
  const Song before = song;
  RowClipboard clip;
  EXPECT_FALSE(clip.pasteAvailable);
  const EditResult result = CopyRow(song, 3, clip);
  EXPECT_TRUE(result.accepted());
  EXPECT_FALSE(result.shading);
  EXPECT_EQ(song, before);
  EXPECT_TRUE(clip.pasteAvailable);
  for (int k = 0; k < kCellsPerRow; ++k)
    EXPECT_EQ(clip.cells[static_cast<size_t>(k)], tagged(48 + k));
}

TEST(BlockEdits, CopyDeletePasteGivesTheChartBack) {
  for (int row : {0, 7, 17}) {
    SCOPED_TRACE(row);
    Song song = taggedSong();
    // Only the chart is compared, because the delete and the paste both reset the markers.
    const ChordChart original = song.chart;
    RowClipboard clip;
    CopyRow(song, row, clip);
    DeleteRow(song, row);
    PasteRow(song, row, clip);
    EXPECT_EQ(song.chart, original);
  }
}

TEST(BlockEdits, PasteInsertsTheRowAsItWasWhenCopied) {
  Song song = taggedSong();
  RowClipboard clip;
  CopyRow(song, 2, clip);
  // Blanking row 2 after the copy shows that the clipboard holds its own cells: the paste puts the
  // old row at cell 32 and pushes the blanked one to cell 48.
  for (int k = 0; k < kCellsPerRow; ++k)
    song.chart.cells[static_cast<size_t>(32 + k)] = ChordCell{};
  PasteRow(song, 2, clip);
  for (int k = 0; k < kCellsPerRow; ++k) {
    EXPECT_EQ(song.chart.cells[static_cast<size_t>(32 + k)], tagged(32 + k));
    EXPECT_EQ(song.chart.cells[static_cast<size_t>(48 + k)], ChordCell{});
  }
}

TEST(BlockEdits, OneCopyPastedThreeTimesGivesThreeRows) {
  Song song = taggedSong();
  RowClipboard clip;
  CopyRow(song, 5, clip);
  for (int n = 0; n < 3; ++n) PasteRow(song, 1, clip);
  // Each paste drops the last row, so after three the chart ends at row 14: 1 + 3 + 14 = 18 rows.
  // The original row 5 is still among them.
  EXPECT_EQ(cellsOf(song), chartOfRows(join({0, 5, 5, 5}, rowsWith(1, 14)), clip));
  EXPECT_TRUE(clip.pasteAvailable);
}

TEST(BlockEdits, PasteBeforeAnyCopyInsertsAnEmptyRow) {
  Song song = taggedSong();
  const RowClipboard fresh;
  // PasteRow goes ahead although nothing was copied; it inserts the clipboard's zero cells and
  // pushes row 17 off.
  PasteRow(song, 0, fresh);
  EXPECT_EQ(cellsOf(song), chartOfRows(join({-1}, rowsWith(0, 16)), fresh));
}

TEST(BlockEdits, RowsOutsideTheChartChangeNothing) {
  Song song = taggedSong();
  const Song before = song;
  RowClipboard clip;
  // Valid rows are 0 to 17, so -1 and 18 are the nearest ones outside. A copy from there must
  // leave pasteAvailable false as well.
  for (int row : {-1, 18, 1000}) {
    EXPECT_FALSE(DeleteRow(song, row).shading);
    EXPECT_FALSE(InsertRow(song, row).shading);
    EXPECT_FALSE(PasteRow(song, row, clip).shading);
    CopyRow(song, row, clip);
  }
  EXPECT_EQ(song, before);
  EXPECT_FALSE(clip.pasteAvailable);
}

}  // namespace
}  // namespace kov::song
