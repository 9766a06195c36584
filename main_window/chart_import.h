#pragma once

#include <optional>
#include <string>
#include <vector>

#include "charts/lead_sheet.h"
#include "patterns/pattern_bank.h"
#include "song/song_file.h"

namespace kov::gui {

// A chart file read for the read button: the song to apply as a file's
// values are applied, or the message that says why there is none, and the
// approximations of the import, a line each, for one message box.
struct WindowChartImport {
  std::optional<song::SongFileContent> content;
  std::string failure;
  std::vector<charts::Warning> warnings;  // empty when the chart came over exactly
  std::string playlist;                   // said of a file of more songs; "" for one
  std::string style;                      // as the chart names it; "" for none
  size_t songs = 0;                       // in the file: a playlist holds more than one
};

// True for a path the song file reader takes (".kov" in any case); any
// other file goes to the chart readers.
bool isSongFilePath(const std::string& path);

// A fitted song as a song file would hand it over: a new song, no file path.
song::SongFileContent songFileContentOf(const song::Song& song);
// The approximations of an import as one text for one message box; "" for none.
std::string describeWarnings(const std::vector<std::string>& lines);
std::string describeWarnings(const charts::Warnings& warnings);
// What the band plays for a chart whose style `chartStyle` picked pattern
// `slot` of `bank`: the pattern's band style, or that it has none.
std::string bandStyleLine(const std::string& chartStyle, int slot,
                          const patterns::PatternBank& bank);

// The import's approximations, a line each, a playlist's count first; the
// chords they name are named by `name` when given (the window's view).
std::vector<std::string> warningLines(const WindowChartImport& imported,
                                      const charts::ChordNamer& name);

// Reads a chart file (iReal Pro page, MusicXML, ChordPro, plain text) and
// fits its first song; a playlist's other songs are left, and said so.
WindowChartImport importChartFile(const std::string& path);

}  // namespace kov::gui
