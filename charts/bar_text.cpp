#include "charts/bar_text.h"

#include <algorithm>

#include "charts/bar_cells.h"
#include "charts/chord_name.h"
#include "charts/text_util.h"
#include "platform/catalogue.h"

namespace kov::charts {
namespace {

// Written bars of one song beyond which the rest is left out.
constexpr size_t kMaxBars = 2048;

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Tokens of a bar line: bar lines ("|", "||", "|:", ":|", "|.", "|1") and cells.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    if (blank(line[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    if (line[i] == '|' || (line[i] == ':' && i + 1 < line.size() && line[i + 1] == '|')) {
      while (i < line.size() && line[i] == ':') ++i;
      while (i < line.size() && (line[i] == '|' || line[i] == ':' || line[i] == '.' ||
                                 (line[i] >= '0' && line[i] <= '9'))) {
        ++i;
      }
    } else {
      while (i < line.size() && !blank(line[i]) && line[i] != '|') ++i;
    }
    out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool isBarLine(std::string_view token) {
  return token.find('|') != std::string_view::npos;
}

}  // namespace

SectionKind sectionKindOf(std::string_view name) {
  const std::string n = lowerAscii(trim(name));
  if (n.starts_with("intro")) return SectionKind::Intro;
  if (n.starts_with("ending") || n.starts_with("outro") || n.starts_with("coda")) {
    return SectionKind::Ending;
  }
  return SectionKind::Plain;
}

std::optional<TimeSignature> parseTimeText(std::string_view text) {
  text = trim(text);
  if (text == "C" || text == "c") return TimeSignature{4, 4};
  const size_t slash = text.find('/');
  auto beats = leadingNumber(text.substr(0, slash));
  if (!beats || *beats <= 0 || *beats > 64) return std::nullopt;
  if (slash == std::string_view::npos) return TimeSignature{*beats, 4};
  auto type = leadingNumber(text.substr(slash + 1));
  if (!type || *type <= 0 || *type > 64) return std::nullopt;
  // A beat the tick grid cannot hold (a ninth of a whole note) leaves the
  // bar no length to place chords in.
  const TimeSignature time{*beats, *type};
  if (time.barTicks() == 0) return std::nullopt;
  return time;
}

std::optional<std::pair<int, bool>> parseKeyText(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  bool minor = false;
  if (text.ends_with("min")) {
    minor = true;
    text.remove_suffix(3);
  } else if (text.back() == 'm' || text.back() == '-') {
    minor = true;
    text.remove_suffix(1);
  }
  auto parsed = parseChordName(text);
  if (!parsed || parsed->roman ||
      !(canonicalCell(parsed->cell) ==
        harmony::ChordCell{parsed->cell.root, 0, 0, 0, 0, 0, 0, 0})) {
    return std::nullopt;
  }
  return std::make_pair(parsed->cell.root - 1, minor);
}

void BarTextReader::setTime(const TimeSignature& time) {
  if (time == meter_ && !sheet_.bars.empty()) return;
  meter_ = time;
  if (sheet_.bars.empty() && cells_.empty()) sheet_.time = time;
  meterChanged_ = true;
}

void BarTextReader::startSection(std::string name) {
  next_.sectionKind = sectionKindOf(name);
  next_.section = std::move(name);
  ending_ = 0;
}

bool BarTextReader::full() const {
  return sheet_.bars.size() >= kMaxBars;
}

std::optional<Chord> BarTextReader::cellChord(std::string_view token, bool& repeatOne,
                                              bool& repeatTwo) {
  if (token == "." || token == "/" || token == "-") return std::nullopt;
  if (token == "%") {
    repeatOne = true;
    return std::nullopt;
  }
  if (token == "%%") {
    repeatTwo = true;
    return std::nullopt;
  }
  const std::string lowered = lowerAscii(token);
  if (lowered == "n.c." || lowered == "nc" || lowered == "n.c" || lowered == "z") {
    warnings_.push_back(
        {barNumber(),
         platform::translate("Charts", "N.C.はマスに入りません: 前のコードを伸ばします")});
    return std::nullopt;
  }
  std::string_view name = token;
  const size_t tilde = token.find('~');
  if (tilde != std::string_view::npos) {
    name = token.substr(0, tilde);
    warnings_.push_back(
        {barNumber(),
         platform::fillIn(
             platform::translate("Charts", "%1: 1マスに1コードなので\"~\"より後は除きました"),
             {excerpt(token)})});
  }
  auto parsed = parseChordName(name);
  if (!parsed) {
    warnings_.push_back(
        {barNumber(),
         platform::fillIn(
             platform::translate("Charts", "\"%1\"はコード名ではありません: マスを空けます"),
             {excerpt(name)})});
    return std::nullopt;
  }
  if (!parsed->approximation.empty()) {
    warnings_.push_back(
        becameWarning(barNumber(), platform::translate("Charts", "%1は%2にしました(%3)"),
                      {excerpt(name), {}, parsed->approximation}, 1, parsed->cell, parsed->roman));
  }
  return Chord{parsed->cell, 0, excerpt(name), parsed->roman};
}

void BarTextReader::closeBar() {
  if (cells_.empty() && repeatCells_ == 0) return;
  if (full()) return;
  Bar bar = next_;
  next_ = Bar{};
  if (meterChanged_) {
    bar.time = meter_;
    meterChanged_ = false;
  }
  bool anyChord = false;
  for (const auto& c : cells_) anyChord = anyChord || c.has_value();
  // A bar with a chord in it is read from its cells, whatever "%" stands there.
  bar.chords = closingBarChords(sheet_.bars, cells_, anyChord ? 0 : repeatCells_, secondOfTwo_,
                                meter_, 0, warnings_, surplus_);
  if (ending_ != 0) bar.endings = {ending_};
  sheet_.bars.push_back(std::move(bar));
  cells_.clear();
  surplus_ = 0;
  repeatCells_ = 0;
}

void BarTextReader::readBarLine(std::string_view line) {
  const auto list = tokens(line);
  size_t first = 0;
  while (first < list.size() && !isBarLine(list[first])) ++first;
  // Text before the first bar line: a section's name, unless it is chords.
  if (first > 0 && first < list.size()) {
    bool chords = true;
    for (size_t i = 0; i < first; ++i) {
      const auto t = list[i];
      chords = chords && (t == "." || t == "/" || t == "%" || parseChordName(t).has_value());
    }
    if (!chords) {
      std::string name;
      for (size_t i = 0; i < first; ++i) {
        if (!name.empty()) name += " ";
        name += std::string(list[i]);
      }
      startSection(name);
    } else {
      first = 0;
    }
  }
  for (size_t i = first; i < list.size() && !full(); ++i) {
    const std::string_view t = list[i];
    if (isBarLine(t)) {
      const bool endRepeat = t.front() == ':';
      const bool startRepeat = t.size() > 1 && t.back() == ':';
      closeBar();
      if (endRepeat && !sheet_.bars.empty()) {
        sheet_.bars.back().repeatEnd = 2;
      }
      if (endRepeat) ending_ = 0;
      if (startRepeat) next_.repeatStart = true;
      if (t == "||" || t == "|." || t == "||.") ending_ = 0;
      const size_t digit = t.find_first_of("0123456789");
      if (digit != std::string_view::npos) ending_ = t[digit] - '0';
      continue;
    }
    if (t.size() >= 2 && (t[0] == 'x' || t[0] == 'X') && cells_.empty() &&
        leadingNumber(t.substr(1)).has_value() && !sheet_.bars.empty() &&
        sheet_.bars.back().repeatEnd > 0) {
      sheet_.bars.back().repeatEnd = std::clamp(*leadingNumber(t.substr(1)), 2, 16);
      continue;
    }
    bool one = false, two = false;
    auto chord = cellChord(t, one, two);
    if (one) repeatCells_ = 1;
    if (two) repeatCells_ = 2;
    if (!one && !two) addBarCell(cells_, std::move(chord), surplus_);
  }
  // Cells after the last bar line belong to a bar the next line goes on with;
  // a line of bars normally ends with one, so close what is left.
  closeBar();
}

void BarTextReader::addBar(const std::vector<std::string_view>& cells) {
  for (std::string_view t : cells) {
    bool one = false, two = false;
    auto chord = cellChord(t, one, two);
    if (one) repeatCells_ = 1;
    if (two) repeatCells_ = 2;
    if (!one && !two) addBarCell(cells_, std::move(chord), surplus_);
  }
  if (cells_.empty() && repeatCells_ == 0)
    addBarCell(cells_, std::nullopt, surplus_);  // an empty bar still counts
  closeBar();
}

std::string barCellsText(const Bar& bar, const TimeSignature& time, int barNumber,
                         Warnings& warnings, ChordSpelling spelling) {
  const auto cells = layCells(bar, time, barNumber, 0, warnings);
  std::string out;
  for (const Chord* chord : cells) {
    if (!out.empty()) out += " ";
    out += chord ? chordName(chord->cell, spelling, chord->roman) : ".";
  }
  return out;
}

void appendBarLineCells(std::string& out, const Bar& bar, int barNumber, TimeSignature& meter,
                        int& inLine, Warnings& warnings, ChordSpelling spelling) {
  if (bar.time && !(*bar.time == meter)) {
    meter = *bar.time;
    warnings.push_back({barNumber, platform::translate("Charts", "拍子の変更は書き出しません")});
  }
  out += inLine == 0 ? "| " : " ";
  out += barCellsText(bar, meter, barNumber, warnings, spelling) + " |";
  if (++inLine == 4) {
    out += "\n";
    inLine = 0;
  }
}

}  // namespace kov::charts
