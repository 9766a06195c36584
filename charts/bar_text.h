#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/chord_name.h"
#include "charts/lead_sheet.h"

namespace kov::charts {

// Reads bars written as text between bar lines, as ChordPro grids and plain
// text charts write them: "| Dm7 G7 | C^7 . . . |". A cell is a chord, "."
// or "/" (the chord before goes on) or "%" (the bar before again, "%%" the
// two bars before); "|:", ":|", ":|:", "||", "|." and the endings "|1",
// "|2" are read, and "x3" after ":|" repeats three times. Text before the
// first bar line that is no chord is the section's name.
class BarTextReader {
 public:
  BarTextReader(LeadSheet& sheet, Warnings& warnings) : sheet_(sheet), warnings_(warnings) {}

  // The meter of the bars that follow.
  void setTime(const TimeSignature& time);
  // A section that starts with the next bar.
  void startSection(std::string name);
  // One line with bar lines.
  void readBarLine(std::string_view line);
  // One bar of the given cells (tokens as above, without bar lines).
  void addBar(const std::vector<std::string_view>& cells);
  bool full() const;

 private:
  void closeBar();
  std::optional<Chord> cellChord(std::string_view token, bool& repeatOne, bool& repeatTwo);
  int barNumber() const { return static_cast<int>(sheet_.bars.size()) + 1; }

  LeadSheet& sheet_;
  Warnings& warnings_;
  TimeSignature meter_;
  bool meterChanged_ = false;
  Bar next_;  // marks for the bar that comes next
  std::vector<std::optional<Chord>> cells_;
  int surplus_ = 0;      // chords of the bar past those kept
  int repeatCells_ = 0;  // 1: "%", 2: "%%"
  std::optional<std::vector<Chord>> secondOfTwo_;
  int ending_ = 0;
};

// What a section's name says: "Intro" starts the song, "Ending", "Outro"
// and "Coda" end it.
SectionKind sectionKindOf(std::string_view name);

// A meter written as "3/4", "6/8", "C" or "4".
std::optional<TimeSignature> parseTimeText(std::string_view text);

// "C", "Eb", "F#m", "A-": the tonic and whether the key is minor.
std::optional<std::pair<int, bool>> parseKeyText(std::string_view text);

// The cells of a bar as a writer spells them, "C . G7 ." (empty cells ".").
std::string barCellsText(const Bar& bar, const TimeSignature& time, int barNumber,
                         Warnings& warnings, ChordSpelling spelling = ChordSpelling::Symbol);

// One bar of a written grid, four bars to a line: "| C . G7 . |". The bar's
// own meter, if it differs, becomes the meter of the cells from here on, with
// a warning, since neither text format writes a change of meter.
void appendBarLineCells(std::string& out, const Bar& bar, int barNumber, TimeSignature& meter,
                        int& inLine, Warnings& warnings,
                        ChordSpelling spelling = ChordSpelling::Symbol);

}  // namespace kov::charts
