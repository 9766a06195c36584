#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harmony/chord_cell.h"
#include "platform/catalogue.h"
#include "platform/file_result.h"
#include "song/markers.h"
#include "song/song.h"

namespace kov::song {

// The ".kov" song file: 292 CP932 lines with CR LF ends — the title line with
// its count mode suffix, instrument / pattern slot + 1 / tempo row, relative
// flag / key, one line of eight bytes per cell, and the marker line.

// The dialogs show the filter name and the message through
// translate("SongFile", ...).
inline constexpr std::string_view kSongFileFilterName =
    KOV_TR_NOOP("SongFile", "KOVファイル(*.kov)");
inline constexpr std::string_view kSongFileFilterPattern = "*.kov";
inline constexpr std::string_view kBadFileNameMessage =
    KOV_TR_NOOP("SongFile", "正しいファイル名を指定して下さい");

// The outcome of a load or save: kOk, or the error code with the message the
// caller shows ("読み取り専用です" for kAccessDenied).
using SongFileResult = platform::FileResult;

// A song file read completely and checked, before anything is applied.
struct SongFileContent {
  std::string title;
  std::optional<int> countModeDigit;  // the title line's suffix digit, when it has one
  int16_t instrument = 0;
  int patternSlot = 0;  // the file's pattern number - 1; may name a slot the bank lacks
  int16_t tempoIndex = 0;
  bool relative = false;
  int16_t key = 0;
  // As read; for a cell whose root is 0 only that root is applied.
  std::array<harmony::ChordCell, kCells> cells{};
  Markers markers;
  // The file's markers broke the marker rules and were replaced by kClearedMarkers.
  bool markersReplaced = false;
  // The band line after the markers; off when the file has none.
  SongBand band;
};

// The line after the markers that keeps a song's band, for a song whose
// band is on: "BAND," then the style's name (empty for the pattern's), the
// levels of the chords, the bass, the drums and the count, and 1 or 0 for
// humanising, joined by ",". A reader of the 292 lines reads nothing after
// the markers, so such a file still opens there; a file without the line
// plays without a band.
inline constexpr std::string_view kBandLineTag = "BAND,";
std::string formatBandLine(const SongBand& band);
// The band of a band line; nullopt for a line that is not one or does not
// read.
std::optional<SongBand> parseBandLine(std::string_view line);

// The bytes of the song file for `song`. A title character CP932 cannot hold
// is written as "?", and so is a line break, which would cut the title line.
std::string formatSongFile(const Song& song);

// A value of the file that its list cannot select: which one (as
// outOfListMessage names it), the value and the rows of the list.
struct ValueOutOfList {
  enum Field { kInstrument, kTempoRow, kRelative, kKey };
  Field field = kInstrument;
  int value = 0;
  int first = 0;
  int last = 0;
};

// Reads the whole file from its bytes. Returns kOk, or the code of the first
// failure in file order: kInputPastEnd for a short file, kTypeMismatch for a
// field that is not a number, kOverflow for one that does not fit its type,
// kInvalidValue for an instrument, tempo row, key or relative flag that its
// list cannot select, which then goes to `outOfList` when given. `out` is
// complete only on kOk.
platform::ErrorCode parseSongFile(std::string bytes, SongFileContent& out,
                                  ValueOutOfList* outOfList = nullptr);

// What a load says of such a value, in the language of the catalogue:
// "楽器 40 は一覧にありません(0..30)".
std::string outOfListMessage(const ValueOutOfList& v);

// The row of the pattern list that a song's pattern slot selects, the list
// given as the slot of each row in row order: the first row holding `slot`,
// looking from the second row on, else the first row; -1 when the list is
// empty.
int patternRowForSlot(std::span<const int> listedSlots, int slot);

// Where a loaded song goes, value by value in file order. The defaults write
// straight into the song; the main window overrides the values whose choice
// has effects of its own (instrument, pattern list, relative flag, key).
class SongLoadTarget {
 public:
  // `listedSlots`, the slots of the pattern list's rows, resolves pattern
  // slots (see selectPatternSlot); it may be null, and must outlive the
  // target.
  explicit SongLoadTarget(Song& song, const std::vector<int>* listedSlots = nullptr)
      : song_(song), listedSlots_(listedSlots) {}
  virtual ~SongLoadTarget() = default;
  SongLoadTarget(const SongLoadTarget&) = delete;
  SongLoadTarget& operator=(const SongLoadTarget&) = delete;

  virtual void setFilePath(const std::string& path);
  virtual void setTitle(const std::string& title);
  // Only when the title line carries a suffix; otherwise the count mode stays.
  virtual void setCountModeDigit(int digit);
  virtual void setInstrument(int16_t instrument);
  // Slot as stored in the file (its number - 1), possibly one the bank does not
  // list. With a pattern list, the pattern becomes the slot of the row
  // patternRowForSlot picks (an empty list leaves it as it is); with none, as
  // if every slot were listed: 0..39 is taken, anything else gives slot 0.
  virtual void selectPatternSlot(int slot);
  virtual void setTempoIndex(int16_t tempoIndex);
  virtual void setRelative(bool relative);
  virtual void setKey(int16_t key);
  // A non-empty cell: all eight bytes.
  virtual void setCell(int index, const harmony::ChordCell& cell);
  // An empty cell: only its root becomes 0, the other seven bytes stay.
  virtual void emptyCell(int index);
  virtual void setMarkers(const Markers& markers);
  // Last: the band line's band, or the band off.
  virtual void setBand(const SongBand& band);

 protected:
  Song& song() { return song_; }

 private:
  Song& song_;
  const std::vector<int>* listedSlots_;
};

// Applies a checked file in file order: file path, title, count mode digit,
// instrument, pattern slot, tempo row, relative flag, key, the 288 cells,
// the markers, the band.
void applySongFile(const SongFileContent& content, const std::string& path, SongLoadTarget& target);

// Reads the file at `path` completely and, only when all of it is good,
// applies it through `target`; on failure nothing is applied at all (the
// song and its file path stay as they were). After a successful load the
// caller shows the markers and recomputes the bar shading.
SongFileResult LoadSong(const std::string& path, SongLoadTarget& target);
// The same, straight into `song`.
SongFileResult LoadSong(Song& song, const std::string& path,
                        const std::vector<int>* listedSlots = nullptr);

// Writes the song file at `path`, replacing any file there through a
// temporary file, so a failed save leaves the earlier file intact. On
// success filePath becomes `path`; on failure it stays.
SongFileResult SaveSong(Song& song, const std::string& path);

// The name a save goes to, from the path the save dialog returned (up to its
// first NUL): ".kov" is appended when the name holds no "." at all. nullopt
// when the name does not end in ".kov" in any case (or is empty); the caller
// then shows kBadFileNameMessage and saves nothing.
std::optional<std::string> checkSaveName(std::string_view path);

}  // namespace kov::song
