#include <string>

#include "charts/chart_formats.h"
#include "charts/chord_name.h"
#include "charts/chordpro.h"
#include "charts/fitter.h"
#include "charts/ireal.h"
#include "charts/plain_text.h"
#include "charts/song_sheet.h"
#include "fuzz/properties.h"
#include "fuzz/sheet_check.h"
#include "song/markers.h"

namespace kov::fuzz {

std::string checkSheetChords(const charts::LeadSheet& sheet) {
  charts::TimeSignature time = sheet.time;
  for (const charts::Bar& bar : sheet.bars) {
    if (bar.time) time = *bar.time;  // a meter holds until the next one
    int last = -1;
    for (const charts::Chord& chord : bar.chords) {
      if (chord.at <= last) return "chords out of order in a bar";
      if (time.barTicks() > 0 && chord.at >= time.barTicks()) return "a chord past its bar";
      if (chord.cell.root < 1 || chord.cell.root > 12 || chord.cell.bass > 12) {
        return "a chord with a pitch outside 1..12";
      }
      last = chord.at;
    }
  }
  return {};
}

namespace {

using charts::ReadResult;

// What every reader promises: an error and no song, or songs whose chords
// stand in order inside their bars with pitches 1..12.
std::string checkRead(const ReadResult& r) {
  if (!r.ok()) return r.songs.empty() ? std::string() : "songs beside an error";
  if (r.songs.empty()) return "no error and no song";
  for (const charts::LeadSheet& sheet : r.songs) {
    if (std::string broken = checkSheetChords(sheet); !broken.empty()) return broken;
  }
  return {};
}

// A fitted song keeps every rule the rest of the program relies on.
std::string checkFit(const charts::FitResult& fit) {
  if (!fit.ok()) return {};
  const song::SongSettings& s = fit.song.settings;
  if (!song::markersValid(song::markersOf(s))) return "the fitted markers break the rules";
  if (s.tempoIndex < 0 || s.tempoIndex >= song::kTempoRows) return "a tempo row off the list";
  if (s.pattern < 0 || s.pattern > 39 || s.key < 0 || s.key > 11) return "a pattern or key off";
  for (const auto& cell : fit.song.chart.cells) {
    if (cell.empty()) continue;
    if (cell.root > 12 || cell.third > 4 || cell.fifth > 2 || cell.seventh > 3 || cell.ninth > 3 ||
        cell.eleventh > 2 || cell.thirteenth > 2 || cell.bass > 12) {
      return "a fitted cell outside the entry lists";
    }
  }
  return {};
}

// The chart up to END as it sounds, for songs that come back absolute.
std::array<harmony::ChordCell, song::kCells> sounding(const song::Song& song) {
  std::array<harmony::ChordCell, song::kCells> cells{};
  const int shift = song.settings.relative ? song.settings.key : 0;
  for (int i = 0; i < song.settings.endBar * 4 && i < song::kCells; ++i) {
    harmony::ChordCell c = charts::canonicalCell(song.chart.cells[static_cast<size_t>(i)]);
    if (!c.empty()) {
      c.root = static_cast<uint8_t>((c.root - 1 + shift) % 12 + 1);
      if (c.bass != 0) c.bass = static_cast<uint8_t>((c.bass - 1 + shift) % 12 + 1);
    }
    cells[static_cast<size_t>(i)] = c;
  }
  return cells;
}

// Reads the input, fits each song, and writes the first fitted song back in
// the same format: when the writer says nothing was lost, it reads back as
// the same chart with the same END, tempo row and key.
std::string checkFormat(std::string_view input, ReadResult (*read)(std::string_view),
                        const char* extension) {
  const ReadResult first = read(input);
  if (std::string broken = checkRead(first); !broken.empty() || !first.ok()) return broken;
  const song::Song* fitted = nullptr;
  charts::FitResult kept;
  for (const charts::LeadSheet& sheet : first.songs) {
    charts::FitResult fit = charts::fitLeadSheet(sheet);
    if (std::string broken = checkFit(fit); !broken.empty()) return broken;
    if (fit.ok() && fitted == nullptr) {
      kept = std::move(fit);
      fitted = &kept.song;
    }
  }
  if (fitted == nullptr) return {};

  charts::Warnings lost;
  const charts::LeadSheet sheet = charts::sheetFromSong(*fitted, lost);
  const auto written = charts::writeChart(std::string("song") + extension, {sheet});
  if (!written.ok()) return "the writer failed: " + written.error;
  if (!lost.empty() || !written.warnings.empty()) return {};
  const ReadResult again = read(written.bytes);
  if (!again.ok() || again.songs.size() != 1) return "the written chart is refused: " + again.error;
  const charts::FitResult back = charts::fitLeadSheet(again.songs[0]);
  if (!back.ok()) return "the written chart does not fit: " + back.error;
  const auto& a = fitted->settings;
  const auto& b = back.song.settings;
  if (a.endBar != b.endBar) return "END came back otherwise";
  if (a.tempoIndex != b.tempoIndex || a.key != b.key) return "tempo or key came back otherwise";
  if (sounding(*fitted) != sounding(back.song)) return "the chart came back otherwise";
  return {};
}

}  // namespace

std::string checkIReal(std::string_view input) {
  return checkFormat(
      input, [](std::string_view bytes) { return charts::readIReal(bytes); }, ".html");
}

std::string checkChordPro(std::string_view input) {
  return checkFormat(input, charts::readChordPro, ".cho");
}

std::string checkPlainText(std::string_view input) {
  return checkFormat(input, charts::readPlainText, ".txt");
}

std::string checkChordName(std::string_view input) {
  // Any text: no chord, or a cell inside the entry lists whose name reads
  // back to the same cell in both spellings.
  const auto parsed = charts::parseChordName(input);
  if (!parsed) return {};
  const harmony::ChordCell& c = parsed->cell;
  if (c.root < 1 || c.root > 12 || c.third > 4 || c.fifth > 2 || c.seventh > 3 || c.ninth > 3 ||
      c.eleventh > 2 || c.thirteenth > 2 || c.bass > 12) {
    return "a parsed cell outside the entry lists";
  }
  for (auto spelling : {charts::ChordSpelling::Symbol, charts::ChordSpelling::IReal}) {
    const std::string name =
        charts::chordName(c, spelling, parsed->roman && spelling == charts::ChordSpelling::Symbol);
    const auto again = charts::parseChordName(name);
    if (!again) return "the name of a parsed chord is refused: " + name;
    if (charts::canonicalCell(again->cell) != charts::canonicalCell(c)) {
      return "the name of a parsed chord reads otherwise: " + name;
    }
  }
  return {};
}

}  // namespace kov::fuzz
