#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "charts/chart_formats.h"
#include "charts/fitter.h"
#include "charts/lead_sheet.h"
#include "song/song.h"

namespace kov::charts {

// The songs of a chart file, fitted to the program's chart.
struct ImportResult {
  ChartFormat format = ChartFormat::PlainText;
  std::vector<song::Song> songs;  // in the file's order; new songs without a file path
  std::vector<ChartNotes> notes;  // one for each song
  // The style each song's chart names, as written; "" where it names none.
  std::vector<std::string> styles;
  // What each song itself cannot keep (its composer, its section names):
  // said where only the song is kept, not where a chart written from it
  // carries them.
  Warnings notKept;
  std::string playlistName;
  // Of the reading and the fitting; in a playlist each names its song.
  Warnings warnings;
  std::string error;  // nothing could be read, or a song cannot be played
  bool ok() const { return error.empty(); }
};

// Picks the reader by content and by `path`'s extension, reads the bytes
// and fits every song. A single song the fitter refuses is an error; in a
// playlist such a song is left out, and said so.
ImportResult importChart(std::string_view path, std::string_view bytes);

}  // namespace kov::charts
