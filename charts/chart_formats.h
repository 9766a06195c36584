#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charts/lead_sheet.h"

namespace kov::charts {

// The chart formats this library reads and writes.
enum class ChartFormat { IReal, ChordPro, PlainText, MusicXml };

// The most a chart file may hold: the most the programs read of one, and the
// limit of the formats that take the most.
inline constexpr size_t kChartMaxBytes = 16u << 20;

struct WriteResult {
  std::string bytes;
  Warnings warnings;
  std::string error;
  bool ok() const { return error.empty(); }
};

// Everything the library knows of one format, one row per format.
struct ChartFormatRow {
  ChartFormat format;
  // As messages name it; marked for the catalogue ("Charts") where it is a word.
  const char* name;
  // File names that end so are of this format, case aside; unused ones empty.
  std::array<std::string_view, 5> extensions;
  // Larger input is refused before anything is parsed.
  size_t maxBytes;
  // True when the bytes are of this format whatever the file is called;
  // nullptr for the format taken when nothing else fits.
  bool (*looksLike)(std::string_view bytes);
  // A reader of playlists hands the songs to `sink` when one is given.
  ReadResult (*read)(std::string_view bytes, const SongSink& sink);
  // Only a format that holds many songs is given more than one.
  bool holdsPlaylist;
  void (*write)(std::string_view path, const std::vector<LeadSheet>& songs,
                std::string_view playlistName, WriteResult& out);
};

// Every row, in the order the content is tested: the formats a file's
// bytes show first, plain text last.
std::span<const ChartFormatRow> chartFormats();
const ChartFormatRow& chartFormat(ChartFormat format);

// The name a message gives the format, in the language of the interface.
std::string formatName(ChartFormat format);

// The format a file name's extension names (case does not matter):
// .html/.htm (iReal Pro links), .cho/.chopro/.chordpro/.crd/.pro, .txt/.mma,
// .musicxml/.xml/.mxl. nullopt for any other extension.
std::optional<ChartFormat> formatForPath(std::string_view path);

// The format of the bytes: a zip or XML score, an iReal Pro link, a
// ChordPro directive; failing these the extension's, and plain text last.
ChartFormat detectFormat(std::string_view path, std::string_view bytes);

// Reads the bytes in that format; more than the format takes is refused.
// With a sink, the songs of a playlist go to it one by one as they are read.
ReadResult readChart(ChartFormat format, std::string_view bytes, const SongSink& sink = {});

// Writes the songs in the format of `path`'s extension. Only iReal Pro
// links hold more than one song; `error` is set for a playlist in another
// format, and for a path with no chart extension.
WriteResult writeChart(std::string_view path, const std::vector<LeadSheet>& songs,
                       std::string_view playlistName = {});

}  // namespace kov::charts
