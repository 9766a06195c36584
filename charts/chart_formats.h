#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/lead_sheet.h"

namespace kov::charts {

// The chart formats this library reads and writes.
enum class ChartFormat { IReal, ChordPro, PlainText, MusicXml };

// The name a message gives the format, in the language of the interface.
std::string formatName(ChartFormat format);

// The format a file name's extension names (case does not matter):
// .html/.htm (iReal Pro links), .cho/.chopro/.chordpro/.crd/.pro, .txt/.mma,
// .musicxml/.xml/.mxl. nullopt for any other extension.
std::optional<ChartFormat> formatForPath(std::string_view path);

// The format of the bytes: an iReal Pro link, a zip or XML score, a
// ChordPro directive; failing these the extension's, and plain text last.
ChartFormat detectFormat(std::string_view path, std::string_view bytes);

// Reads the bytes in that format.
ReadResult readChart(ChartFormat format, std::string_view bytes);

// Writes the songs in the format of `path`'s extension. Only iReal Pro
// links hold more than one song; `error` is set for a playlist in another
// format, and for a path with no chart extension.
struct WriteResult {
  std::string bytes;
  Warnings warnings;
  std::string error;
  bool ok() const { return error.empty(); }
};
WriteResult writeChart(std::string_view path, const std::vector<LeadSheet>& songs,
                       std::string_view playlistName = {});

}  // namespace kov::charts
