#pragma once

#include <optional>
#include <string>

#include "song/song_file.h"

namespace kov::gui {

// A chart file read for the read button: the song to apply as a file's
// values are applied, or the message that says why there is none, and the
// approximations of the import as one text for one message box.
struct WindowChartImport {
  std::optional<song::SongFileContent> content;
  std::string failure;
  std::string warnings;  // empty when the chart came over exactly
};

// True for a path the song file reader takes (".kov" in any case); any
// other file goes to the chart readers.
bool isSongFilePath(const std::string& path);

// Reads a chart file (iReal Pro page, MusicXML, ChordPro, plain text) and
// fits its first song; a playlist's other songs are left, and said so.
WindowChartImport importChartFile(const std::string& path);

}  // namespace kov::gui
