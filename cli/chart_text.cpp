#include "cli/chart_text.h"

#include <algorithm>
#include <array>

#include "harmony/chord_symbol.h"
#include "song/markers.h"
#include "song/song_lists.h"
#include "song/tempo_table.h"

namespace kov::cli {
namespace {

std::string cellText(const harmony::ChordCell& cell, const harmony::Notation& notation) {
  return cell.empty() ? std::string() : harmony::ChordSymbol(cell, notation);
}

// Characters, not bytes: the Roman numerals take three bytes each.
size_t characters(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

bool barHoldsChord(const song::Song& song, int bar) {
  for (int beat = 0; beat < song::kBeatsPerBar; ++beat) {
    if (!song.chart.cells[static_cast<size_t>(bar * 4 + beat)].empty()) return true;
  }
  return false;
}

std::string number(int value) {
  return std::to_string(value);
}

}  // namespace

harmony::Notation chartNotation(const song::SongSettings& settings, bool sharps, bool letters,
                                harmony::InstrumentView view) {
  return {.relative = settings.relative,
          .key = settings.key,
          .sharps = sharps,
          .roman = !letters,
          .view = view};
}

std::string_view instrumentName(int row) {
  if (row < 0 || row >= song::kInstruments) return "?";
  return song::kInstrumentNames[static_cast<size_t>(row)];
}

std::string chartText(const song::Song& song, const patterns::PatternBank& bank,
                      const harmony::Notation& notation, const charts::ChartNotes* notes) {
  const song::SongSettings& s = song.settings;
  std::string out;
  out += "タイトル: " + s.title + "\n";
  if (notes != nullptr && !notes->composer.empty()) out += "作曲: " + notes->composer + "\n";
  const auto keyCaption = [](int key) -> std::string {
    return std::string(key >= 0 && key < 12 ? harmony::kLetterCaptions[static_cast<size_t>(key)]
                                            : "?");
  };
  if (notation.view == harmony::InstrumentView::Concert) {
    out += "キー: " + keyCaption(s.key) + "\n";
  } else {
    // The key as the player reads it, and the one that sounds.
    const int written =
        s.key >= 0 && s.key < 12 ? (s.key + harmony::writtenInterval(notation.view)) % 12 : s.key;
    out += "キー: " + keyCaption(written) + "\n";
    out += "移調表示: " + std::string(harmony::instrumentViewName(notation.view)) +
           "管 (実音のキー: " + keyCaption(s.key) + ")\n";
  }
  out += std::string("ルート音: ") + (s.relative ? "相対音程" : "絶対音程") + "\n";
  out += "テンポ: " + number(song::tempoOfRow(s.tempoIndex)) + "\n";
  out += "楽器: " + std::string(instrumentName(s.instrument)) + "\n";
  std::string patternName = "?";
  if (s.pattern >= 0 && s.pattern < patterns::kSlots) {
    patternName = bank.slots[static_cast<size_t>(s.pattern)].name;
  }
  // Slots are numbered 1..40 for the user.
  out += "バッキングパターン: " + number(s.pattern + 1) + " " + patternName + "\n";
  out += "END位置: " + number(s.endBar) + "  ｲﾝﾄﾛ小節数: " + number(s.introBars) +
         "  ｴﾝﾃﾞ小節数: " + number(s.endingBars) + "  開始: " + number(s.playFrom) +
         "  終了: " + number(s.playTo) + "  ｺｰﾗｽ: " + number(s.choruses) +
         "  ｶｳﾝﾄ: " + std::string(song::countModeCaption(s.countMode)) + "\n";
  if (notes != nullptr && !notes->sections.empty()) {
    // Each section with the bar it starts at, as the row labels count bars.
    std::string line = "セクション:";
    for (const charts::ChartNotes::Section& section : notes->sections) {
      line += " " + section.name + " " + number(section.bar + 1);
    }
    out += line + "\n";
  }

  std::array<std::string, song::kCells> symbols;
  size_t width = 1;
  for (int c = 0; c < song::kCells; ++c) {
    symbols[static_cast<size_t>(c)] = cellText(song.chart.cells[static_cast<size_t>(c)], notation);
    width = std::max(width, characters(symbols[static_cast<size_t>(c)]));
  }

  out += "\n";
  for (int row = 0; row < song::kRows; ++row) {
    const int first = row * 4;
    bool holds = false;
    for (int bar = first; bar < first + 4; ++bar) holds = holds || barHoldsChord(song, bar);
    if (!holds) continue;

    std::string line = number(first + 1);
    line.insert(0, line.size() < 2 ? 2 - line.size() : 0, ' ');
    line += " |";
    for (int bar = first; bar < first + 4; ++bar) {
      for (int beat = 0; beat < song::kBeatsPerBar; ++beat) {
        const std::string& symbol = symbols[static_cast<size_t>(bar * 4 + beat)];
        line += " " + symbol + std::string(width - characters(symbol), ' ');
      }
      line += " |";
    }
    out += line + "\n";
  }
  return out;
}

std::string tsvText(const song::Song& song, const harmony::Notation& notation) {
  std::string out;
  for (int bar = 0; bar < song::kBars; ++bar) {
    out += number(bar + 1);
    for (int beat = 0; beat < song::kBeatsPerBar; ++beat) {
      out += "\t" + cellText(song.chart.cells[static_cast<size_t>(bar * 4 + beat)], notation);
    }
    out += "\n";
  }
  return out;
}

}  // namespace kov::cli
