#include "charts/chordpro.h"

#include <algorithm>

#include "charts/bar_text.h"
#include "charts/chord_name.h"
#include "charts/text_util.h"
#include "harmony/note_names.h"
#include "platform/catalogue.h"

namespace kov::charts {
namespace {

struct Directive {
  std::string name;  // lower case, long form
  std::string value;
};

// "{title: X}", "{t:X}", "{start_of_grid label="Intro"}".
std::optional<Directive> parseDirective(std::string_view line) {
  line = trim(line);
  if (line.size() < 2 || line.front() != '{' || line.back() != '}') return std::nullopt;
  line = trim(line.substr(1, line.size() - 2));
  size_t split = 0;
  while (split < line.size() && line[split] != ':' && line[split] != ' ') ++split;
  Directive d;
  d.name = lowerAscii(line.substr(0, split));
  d.value = std::string(trim(split < line.size() ? line.substr(split + 1) : std::string_view()));
  struct Alias {
    std::string_view shortName, longName;
  };
  static constexpr Alias kAliases[] = {{"t", "title"},
                                       {"st", "subtitle"},
                                       {"sog", "start_of_grid"},
                                       {"eog", "end_of_grid"},
                                       {"soc", "start_of_chorus"},
                                       {"eoc", "end_of_chorus"},
                                       {"sov", "start_of_verse"},
                                       {"eov", "end_of_verse"},
                                       {"c", "comment"},
                                       {"ci", "comment_italic"}};
  for (const auto& alias : kAliases) {
    if (d.name == alias.shortName) d.name = std::string(alias.longName);
  }
  return d;
}

// The label of a section directive: label="X", or the plain text when it is
// no grid shape ("1+4x2+4").
std::string sectionLabel(std::string_view value) {
  const size_t label = value.find("label=");
  if (label != std::string_view::npos) {
    std::string_view rest = value.substr(label + 6);
    if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
      const char quote = rest.front();
      rest.remove_prefix(1);
      return std::string(rest.substr(0, rest.find(quote)));
    }
    return std::string(rest.substr(0, rest.find(' ')));
  }
  const bool shape =
      !value.empty() && value.find_first_not_of("0123456789+x ") == std::string_view::npos;
  return shape ? std::string() : std::string(trim(value));
}

}  // namespace

bool looksLikeChordPro(std::string_view bytes) {
  for (std::string_view directive : {"{title", "{t:", "{start_of_grid", "{sog", "{start_of_verse",
                                     "{start_of_chorus", "{soc", "{key", "{subtitle"}) {
    if (bytes.find(directive) != std::string_view::npos) return true;
  }
  return false;
}

ReadResult readChordPro(std::string_view bytes) {
  ReadResult result;
  LeadSheet sheet;
  Warnings& warnings = result.warnings;
  BarTextReader bars(sheet, warnings);
  bool inGrid = false;
  bool inlineSaid = false;
  int chordsPerBar = 1;
  std::vector<std::string_view> pending;  // inline chords not yet in a bar
  auto flushInline = [&](bool all) {
    while (pending.size() >= static_cast<size_t>(chordsPerBar) || (all && !pending.empty())) {
      const size_t take = std::min(pending.size(), static_cast<size_t>(chordsPerBar));
      std::vector<std::string_view> cells(pending.begin(),
                                          pending.begin() + static_cast<long>(take));
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(take));
      bars.addBar(cells);
    }
  };

  for (std::string_view line : splitLines(bytes)) {
    if (bars.full()) break;
    const std::string_view trimmed = trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (auto d = parseDirective(trimmed)) {
      const std::string& n = d->name;
      if (n == "title") {
        sheet.title = d->value;
      } else if (n == "subtitle" || n == "composer" || n == "artist") {
        if (sheet.composer.empty()) sheet.composer = d->value;
      } else if (n == "key") {
        if (auto k = parseKeyText(d->value)) {
          sheet.key = k->first;
          sheet.minorKey = k->second;
        } else {
          warnings.push_back(
              {0, platform::fillIn(
                      platform::translate("Charts", "キー\"%1\"は読めません: Cを使います"),
                      {excerpt(d->value)})});
        }
      } else if (n == "tempo") {
        if (auto t = leadingNumber(d->value); t && *t > 0) sheet.tempo = std::min(*t, 999);
      } else if (n == "time") {
        if (auto t = parseTimeText(d->value)) {
          bars.setTime(*t);
        } else {
          warnings.push_back(
              {0, platform::fillIn(
                      platform::translate("Charts", "拍子\"%1\"は読めません: 4/4を使います"),
                      {excerpt(d->value)})});
        }
      } else if (n == "meta") {
        const std::string v = lowerAscii(d->value);
        if (v.starts_with("style ")) sheet.style = std::string(trim(d->value.substr(6)));
      } else if (n == "x_chords_per_bar") {
        if (auto c = leadingNumber(d->value); c && *c >= 1 && *c <= 16) chordsPerBar = *c;
      } else if (n == "start_of_grid") {
        flushInline(true);
        inGrid = true;
        // Every grid starts a section; one without a label is a plain one.
        const std::string label = sectionLabel(d->value);
        bars.startSection(label.empty() ? std::string(kUnnamedSection) : label);
      } else if (n == "end_of_grid") {
        inGrid = false;
      } else if (n == "start_of_verse" || n == "start_of_chorus" || n == "start_of_bridge") {
        flushInline(true);
        std::string label = sectionLabel(d->value);
        if (label.empty()) label = n.substr(9);  // "verse", "chorus", "bridge"
        bars.startSection(label);
      } else if (n == "comment" || n == "comment_italic") {
        // A comment that names a section, as charts often mark them.
        if (sectionKindOf(d->value) != SectionKind::Plain) {
          flushInline(true);
          bars.startSection(d->value);
        }
      }
      continue;
    }
    if (inGrid) {
      bars.readBarLine(line);
    } else {
      // A lyrics line with chords in brackets: only their order is known.
      // Each search starts past the last bracket, so a line of thousands
      // of chords (or of "[" with no "]") is read in one pass.
      for (size_t open = line.find('['); open != std::string_view::npos;
           open = line.find('[', open + 1)) {
        const size_t close = line.find(']', open);
        if (close == std::string_view::npos) break;
        open = line.rfind('[', close);  // "[[C]" is the chord C
        pending.push_back(line.substr(open + 1, close - open - 1));
        flushInline(false);
        if (!inlineSaid) {
          warnings.push_back(
              {0,
               chordsPerBar == 1
                   ? platform::translate(
                         "Charts", "歌詞の中のコードは順番しか分かりません: 1小節に1コードとします")
                   : platform::fillIn(
                         platform::translate(
                             "Charts",
                             "歌詞の中のコードは順番しか分かりません: 1小節に%1コードとします"),
                         {std::to_string(chordsPerBar)})});
          inlineSaid = true;
        }
        if (bars.full()) break;
      }
    }
  }
  flushInline(true);
  if (bars.full()) {
    warnings.push_back({0, platform::fillIn(platform::translate(
                                                "Charts", "%1小節を超えています: 残りは除きました"),
                                            {"2048"})});
  }
  if (sheet.bars.empty()) {
    result.warnings.clear();
    result.error = platform::translate(
        "Charts", "コードが見つかりません: グリッドの段も角括弧のコードもありません");
    return result;
  }
  result.songs.push_back(std::move(sheet));
  return result;
}

std::string writeChordPro(const LeadSheet& sheet, Warnings& warnings) {
  std::string out;
  out += "{title: " + sheet.title + "}\n";
  if (!sheet.composer.empty()) out += "{composer: " + sheet.composer + "}\n";
  if (sheet.key) {
    out += "{key: " + harmony::PitchName(*sheet.key, {}) + (sheet.minorKey ? "m" : "") + "}\n";
  }
  if (sheet.tempo) out += "{tempo: " + std::to_string(*sheet.tempo) + "}\n";
  TimeSignature meter = sheet.time;
  out += "{time: " + std::to_string(meter.beats) + "/" + std::to_string(meter.beatType) + "}\n";
  if (!sheet.style.empty()) out += "{meta: style " + sheet.style + "}\n";

  bool open = false;
  int inLine = 0;
  for (size_t b = 0; b < sheet.bars.size(); ++b) {
    const Bar& bar = sheet.bars[b];
    if (!bar.section.empty() || !open) {
      if (open) out += (inLine > 0 ? "\n" : "") + std::string("{end_of_grid}\n");
      // The section's name as the directive's text, which other programs
      // show as the grid's label.
      out += "\n{start_of_grid";
      if (!bar.section.empty()) out += ": " + bar.section;
      out += "}\n";
      open = true;
      inLine = 0;
    }
    appendBarLineCells(out, bar, static_cast<int>(b) + 1, meter, inLine, warnings,
                       ChordSpelling::Ascii);
  }
  if (open) out += (inLine > 0 ? "\n" : "") + std::string("{end_of_grid}\n");
  return out;
}

}  // namespace kov::charts
