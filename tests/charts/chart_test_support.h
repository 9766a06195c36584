#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "charts/lead_sheet.h"
#include "harmony/chord_symbol.h"
#include "song/song.h"

namespace kov::charts::test {

inline std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(KOV_TEST_DATA_DIR) + "/charts/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Bars 1..n of the chart as "C . D7 . | G7 . . ." (empty cells ".").
inline std::string chartText(const song::Song& song, int barCount) {
  harmony::Notation notation;
  notation.relative = song.settings.relative;
  std::string text;
  for (int b = 0; b < barCount; ++b) {
    if (b > 0) text += " | ";
    for (int beat = 0; beat < 4; ++beat) {
      if (beat > 0) text += " ";
      const auto& cell = song.chart.cells[static_cast<size_t>(b * 4 + beat)];
      text += cell.empty() ? "." : harmony::ChordSymbol(cell, notation);
    }
  }
  return text;
}

inline bool hasWarning(const Warnings& warnings, std::string_view part) {
  for (const auto& w : warnings) {
    if (w.text.find(part) != std::string::npos) return true;
  }
  return false;
}

inline std::string allWarnings(const Warnings& warnings) {
  std::string text;
  for (const auto& w : warnings) text += describe(w) + "\n";
  return text;
}

}  // namespace kov::charts::test
