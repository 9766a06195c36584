#include "charts/plain_text.h"

#include <algorithm>

#include "charts/bar_text.h"
#include "charts/chord_name.h"
#include "charts/text_util.h"
#include "harmony/note_names.h"
#include "platform/catalogue.h"

namespace kov::charts {
namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// "Key: Eb" or, in MMA files, "Tempo 120": the header's name and value.
std::optional<std::pair<std::string, std::string_view>> header(std::string_view line) {
  static constexpr std::string_view kNames[] = {"title", "composer", "key",    "tempo",
                                                "time",  "style",    "groove", "keysig"};
  const std::string lowered = lowerAscii(line);
  for (std::string_view name : kNames) {
    if (!lowered.starts_with(name) || lowered.size() == name.size()) continue;
    const char after = line[name.size()];
    if (after != ':' && !blank(after)) continue;
    std::string_view value = trim(line.substr(name.size() + 1));
    return std::make_pair(std::string(name), value);
  }
  return std::nullopt;
}

// An MMA chord line: an optional bar number, cells, an optional "* N".
bool mmaLine(std::string_view line, std::vector<std::string_view>& cells, int& times) {
  auto list = words(line);
  times = 1;
  size_t first = 0;
  if (!list.empty() && leadingNumber(list[0]) &&
      list[0].find_first_not_of("0123456789") == std::string_view::npos) {
    first = 1;
  }
  size_t last = list.size();
  for (size_t i = first; i < list.size(); ++i) {
    std::string_view w = list[i];
    if (w.starts_with("*")) {
      std::string_view count =
          w.size() > 1 ? w.substr(1) : (i + 1 < list.size() ? list[i + 1] : "");
      auto n = leadingNumber(count);
      if (!n) return false;
      times = std::clamp(*n, 1, 64);
      last = i;
      break;
    }
  }
  cells.assign(list.begin() + static_cast<long>(first), list.begin() + static_cast<long>(last));
  if (cells.empty()) return false;
  bool anyChord = false;
  for (std::string_view c : cells) {
    if (c == "/" || c == "." || c == "z" || c == "Z") continue;
    if (!parseChordName(c)) return false;
    anyChord = true;
  }
  return anyChord;
}

}  // namespace

ReadResult readPlainText(std::string_view bytes) {
  ReadResult result;
  LeadSheet sheet;
  Warnings& warnings = result.warnings;
  BarTextReader bars(sheet, warnings);
  int skipped = 0;
  bool titled = false;
  for (std::string_view raw : splitLines(bytes)) {
    if (bars.full()) break;
    std::string_view line = trim(raw);
    if (line.empty() || line.starts_with("//") || line.starts_with("#")) continue;
    // Headers first: a title may hold a bar line.
    auto h = header(line);
    if (!h && line.find('|') != std::string_view::npos) {
      bars.readBarLine(line);
      continue;
    }
    if (h) {
      const auto& [name, value] = *h;
      if (name == "title") {
        sheet.title = std::string(value);
        titled = true;
      } else if (name == "composer") {
        sheet.composer = std::string(value);
      } else if (name == "key" || name == "keysig") {
        if (auto k = parseKeyText(value)) {
          sheet.key = k->first;
          sheet.minorKey = k->second;
        } else {
          warnings.push_back(
              {0, platform::fillIn(
                      platform::translate("Charts", "キー\"%1\"は読めません: Cを使います"),
                      {excerpt(value)})});
        }
      } else if (name == "tempo") {
        if (auto t = leadingNumber(value); t && *t > 0) sheet.tempo = std::min(*t, 999);
      } else if (name == "time") {
        if (auto t = parseTimeText(value)) bars.setTime(*t);
      } else {
        sheet.style = std::string(value);
      }
      continue;
    }
    if ((line.front() == '[' && line.back() == ']') ||
        (line.back() == ':' && line.find(' ') == std::string_view::npos)) {
      const std::string_view name =
          line.front() == '[' ? line.substr(1, line.size() - 2) : line.substr(0, line.size() - 1);
      bars.startSection(std::string(trim(name)));
      continue;
    }
    std::vector<std::string_view> cells;
    int times = 1;
    if (mmaLine(line, cells, times)) {
      for (int t = 0; t < times; ++t) bars.addBar(cells);
      continue;
    }
    if (!titled && sheet.bars.empty()) {
      sheet.title = std::string(line);
      titled = true;
      continue;
    }
    ++skipped;
  }
  if (bars.full()) {
    warnings.push_back({0, platform::fillIn(platform::translate(
                                                "Charts", "%1小節を超えています: 残りは除きました"),
                                            {"2048"})});
  }
  if (skipped > 0) {
    warnings.push_back(
        {0, skipped == 1 ? platform::translate("Charts", "小節でもコードでもない1行を除きました")
                         : platform::fillIn(platform::translate(
                                                "Charts", "小節でもコードでもない%1行を除きました"),
                                            {std::to_string(skipped)})});
  }
  if (sheet.bars.empty()) {
    result.warnings.clear();
    result.error = platform::translate(
        "Charts", "小節が見つかりません: \"|\"で区切ったコードの行もコードだけの行もありません");
    return result;
  }
  result.songs.push_back(std::move(sheet));
  return result;
}

std::string writePlainText(const LeadSheet& sheet, Warnings& warnings) {
  // The title as a header line: a bare title line could read as chords.
  std::string out = "Title: " + sheet.title + "\n";
  if (!sheet.composer.empty()) out += "Composer: " + sheet.composer + "\n";
  if (sheet.key) {
    out += "Key: " + harmony::PitchName(*sheet.key, {}) + (sheet.minorKey ? "m" : "") + "\n";
  }
  if (sheet.tempo) out += "Tempo: " + std::to_string(*sheet.tempo) + "\n";
  TimeSignature meter = sheet.time;
  out += "Time: " + std::to_string(meter.beats) + "/" + std::to_string(meter.beatType) + "\n";
  if (!sheet.style.empty()) out += "Style: " + sheet.style + "\n";
  int inLine = 0;
  for (size_t b = 0; b < sheet.bars.size(); ++b) {
    const Bar& bar = sheet.bars[b];
    if (!bar.section.empty() || b == 0) {
      if (inLine > 0) out += "\n";
      out += "\n";
      if (!bar.section.empty()) out += "[" + bar.section + "]\n";
      inLine = 0;
    }
    appendBarLineCells(out, bar, static_cast<int>(b) + 1, meter, inLine, warnings);
  }
  if (inLine > 0) out += "\n";
  return out;
}

}  // namespace kov::charts
