#include "charts/musicxml/musicxml_score.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "charts/musicxml/mxl_archive.h"
#include "charts/musicxml/xml_document.h"
#include "platform/catalogue.h"

namespace kov::charts {
namespace {

using pugi::xml_node;

// Positions and lengths beyond this many quarter notes in one bar are not a
// lead sheet; they are clamped so later arithmetic stays finite.
constexpr double kMaxQuarters = 1e6;

std::string trim(std::string_view s) {
  const char* ws = " \t\r\n";
  const size_t first = s.find_first_not_of(ws);
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(ws) - first + 1));
}

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A decimal as the standard writes them ("2", "-0.5", "1.25"); leading text
// such as "c. 120" is skipped up to the first digit or sign.
bool parseNumber(std::string_view text, double& out) {
  const std::string t = trim(text);
  const char* begin = t.data();
  const char* end = t.data() + t.size();
  if (t.empty() || t.find('e') != std::string::npos || t.find('E') != std::string::npos) {
    return false;
  }
  double v = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool parseLeadingNumber(std::string_view text, double& out) {
  const size_t at = text.find_first_of("0123456789");
  if (at == std::string_view::npos) return false;
  const char* begin = text.data() + at;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), v);
  if (ec != std::errc() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool parseInt(std::string_view text, int& out) {
  double v = 0;
  if (!parseNumber(text, v) || v < -1e6 || v > 1e6) return false;
  out = static_cast<int>(std::lround(v));
  return true;
}

int numberOr(const xml_node& node, const char* child, int fallback) {
  int v = fallback;
  return parseInt(node.child(child).child_value(), v) ? v : fallback;
}

double decimalOr(const xml_node& node, const char* child, double fallback) {
  double v = fallback;
  return parseNumber(node.child(child).child_value(), v) ? v : fallback;
}

int clampInt(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// Pitch class of a step letter with an alteration in semitones, -1 for a
// letter that is not one.
int pitchClass(std::string_view step, int alter) {
  static constexpr std::array<int, 7> kSteps = {9, 11, 0, 2, 4, 5, 7};  // A..G
  const std::string s = trim(step);
  if (s.size() != 1) return -1;
  const char c = s[0] >= 'a' ? static_cast<char>(s[0] - 'a' + 'A') : s[0];
  if (c < 'A' || c > 'G') return -1;
  return ((kSteps[static_cast<size_t>(c - 'A')] + clampInt(alter, -2, 2)) % 12 + 12) % 12;
}

// The tonic of a key signature.
int tonicOf(int fifths, bool minor) {
  return (((fifths * 7) % 12 + 12) % 12 + (minor ? 9 : 0)) % 12;
}

// A scale degree 1..7 with an alteration, in a major or natural minor key.
int numeralPitch(int degree, int alter, int tonic, bool minor) {
  static constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
  static constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};
  const auto& scale = minor ? kMinor : kMajor;
  return ((tonic + scale[static_cast<size_t>(degree - 1)] + clampInt(alter, -2, 2)) % 12 + 12) % 12;
}

bool yes(const pugi::xml_attribute& a) {
  return a && std::strcmp(a.value(), "no") != 0;
}

int beatsOf(std::string_view text) {
  // Composite signatures such as "3+2" add up.
  int total = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t plus = text.find('+', start);
    const std::string_view part =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    int v = 0;
    if (!parseInt(part, v) || v <= 0) return 0;
    total += v;
    if (total > 1000) return 0;
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return total;
}

double beatUnitQuarters(std::string_view unit) {
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"breve", 8},    {"whole", 4},   {"half", 2},    {"quarter", 1},
      {"eighth", 0.5}, {"16th", 0.25}, {"32nd", 0.125}};
  for (auto [name, q] : kUnits) {
    if (name == unit) return q;
  }
  return 0;
}

struct Reading {
  XmlScore& score;
  bool keySeen = false;
  bool tempoSeen = false;
  double divisions = 1;
  int beats = 4;
  int beatType = 4;
  int keyTonic = 0;
  bool keyMinor = false;
  bool polychordNoted = false;
  bool functionNoted = false;
  bool noRootNoted = false;
  int barIndex = 0;  // 1-based position of the measure being read

  void note(std::string text, bool wholeScore = false) {
    score.notes.push_back({wholeScore ? 0 : barIndex, std::move(text)});
  }
};

double durationOf(const xml_node& node, const Reading& r) {
  double d = decimalOr(node, "duration", 0);
  if (d < 0) d = 0;
  return std::min(d / r.divisions, kMaxQuarters);
}

void readAttributes(const xml_node& attrs, Reading& r) {
  const double div = decimalOr(attrs, "divisions", r.divisions);
  if (div > 0 && div < 1e9) r.divisions = div;
  if (const xml_node key = attrs.child("key")) {
    if (key.child("fifths")) {
      const int fifths = clampInt(numberOr(key, "fifths", 0), -7, 7);
      const bool minor = trim(key.child("mode").child_value()) == "minor";
      if (!r.keySeen) {
        r.keySeen = true;
        r.score.hasKey = true;
        r.score.fifths = fifths;
        r.score.minor = minor;
      } else if (fifths != r.score.fifths || minor != r.score.minor) {
        r.note(platform::translate("Charts", "調が変わります: チャートは最初の調のままです"));
      }
      r.keyTonic = tonicOf(fifths, minor);
      r.keyMinor = minor;
    }
  }
  if (const xml_node time = attrs.child("time")) {
    if (time.child("senza-misura")) {
      r.note(platform::translate("Charts", "拍子のない部分は4/4として読みます"));
      r.beats = 4;
      r.beatType = 4;
    } else {
      const int beats = beatsOf(time.child("beats").child_value());
      int beatType = 0;
      parseInt(time.child("beat-type").child_value(), beatType);
      const bool typeOk = beatType == 1 || beatType == 2 || beatType == 4 || beatType == 8 ||
                          beatType == 16 || beatType == 32;
      if (beats > 0 && beats <= 64 && typeOk) {
        r.beats = beats;
        r.beatType = beatType;
      } else {
        r.note(platform::translate("Charts", "読めない拍子記号は無視します"));
      }
    }
  }
}

void readDegree(const xml_node& node, XmlChord& chord) {
  XmlDegree d;
  if (!parseInt(node.child("degree-value").child_value(), d.value)) return;
  int alter = 0;
  parseInt(node.child("degree-alter").child_value(), alter);
  d.alter = clampInt(alter, -2, 2);
  const std::string type = trim(node.child("degree-type").child_value());
  d.type = type == "subtract" ? XmlDegree::Type::Subtract
           : type == "alter"  ? XmlDegree::Type::Alter
                              : XmlDegree::Type::Add;
  chord.degrees.push_back(d);
}

// Reads the first chord of a <harmony>. Returns false, after noting why,
// for one the chart cannot place.
bool readHarmony(const xml_node& h, Reading& r, XmlHarmony& out, double& offsetQuarters) {
  XmlChord& chord = out.chord;
  bool inFirst = true;
  bool sawKind = false;
  for (xml_node c = h.first_child(); c; c = c.next_sibling()) {
    const std::string_view name = c.name();
    const bool starts = name == "root" || name == "numeral" || name == "function";
    if (starts && sawKind) {
      inFirst = false;
      if (!r.polychordNoted) {
        r.note(platform::translate("Charts", "重ねたコードは最初のコードだけを読みます"));
        r.polychordNoted = true;
      }
    }
    if (!inFirst) continue;
    if (name == "root") {
      chord.root = pitchClass(c.child("root-step").child_value(), numberOr(c, "root-alter", 0));
    } else if (name == "numeral") {
      const int degree = numberOr(c, "numeral-root", 0);
      if (degree >= 1 && degree <= 7) {
        int tonic = r.keyTonic;
        bool minor = r.keyMinor;
        if (const xml_node key = c.child("numeral-key")) {
          minor = trim(key.child("numeral-mode").child_value()) == "minor";
          tonic = tonicOf(clampInt(numberOr(key, "numeral-fifths", 0), -7, 7), minor);
        }
        chord.root = numeralPitch(degree, numberOr(c, "numeral-alter", 0), tonic, minor);
        out.numeral = true;
      }
    } else if (name == "function") {
      if (!r.functionNoted) {
        r.note(platform::fillIn(
            platform::translate("Charts", "機能だけで書かれたコード(%1)は除きました"),
            {trim(c.child_value()).substr(0, 20)}));
        r.functionNoted = true;
      }
    } else if (name == "kind") {
      sawKind = true;
      chord.kind = trim(c.child_value());
      chord.kindText = c.attribute("text").value();
    } else if (name == "inversion") {
      int inv = 0;
      parseInt(c.child_value(), inv);
      chord.inversion = clampInt(inv, 0, 3);
    } else if (name == "bass") {
      chord.bass = pitchClass(c.child("bass-step").child_value(), numberOr(c, "bass-alter", 0));
    } else if (name == "degree") {
      if (chord.degrees.size() < 16) readDegree(c, chord);
    }
  }
  double offset = decimalOr(h, "offset", 0);
  offsetQuarters = std::clamp(offset / r.divisions, -kMaxQuarters, kMaxQuarters);
  if (!sawKind) return false;
  if (chord.kind == "none") return true;
  if (chord.root < 0) {
    if (!r.noRootNoted) r.note(platform::translate("Charts", "根音のないコードは除きました"));
    r.noRootNoted = true;
    return false;
  }
  return true;
}

// Words that steer the order of play, for files that write them without a
// <sound>. "al Coda" and "al Fine" only say where a jump ends.
void readWords(std::string_view text, XmlBar& bar) {
  const std::string t = lower(trim(text));
  if (t.empty()) return;
  if (t.find("d.c.") != std::string::npos || t.find("da capo") != std::string::npos) {
    bar.daCapo = true;
    bar.jumpWords = t.substr(0, 40);
  } else if (t.find("d.s.") != std::string::npos || t.find("dal segno") != std::string::npos) {
    bar.dalSegno = true;
    bar.jumpWords = t.substr(0, 40);
  } else if (t.find("to coda") != std::string::npos) {
    bar.toCoda = true;
  } else if (t == "fine") {
    bar.fine = true;
  } else if (t == "coda") {
    bar.coda = true;
  } else if (bar.words.size() < 8) {
    bar.words.push_back(trim(text));
  }
}

void readSound(const xml_node& s, Reading& r, XmlBar& bar) {
  if (yes(s.attribute("dacapo"))) bar.daCapo = true;
  if (s.attribute("dalsegno")) bar.dalSegno = true;
  if (s.attribute("segno")) bar.segno = true;
  if (s.attribute("coda")) bar.coda = true;
  if (s.attribute("tocoda")) bar.toCoda = true;
  if (s.attribute("fine")) bar.fine = true;
  if (yes(s.attribute("forward-repeat"))) bar.repeatStart = true;
  if (const pugi::xml_attribute t = s.attribute("tempo")) {
    double bpm = 0;
    if (parseNumber(t.value(), bpm) && bpm > 0 && bpm < 10000) {
      if (!r.tempoSeen) {
        r.tempoSeen = true;
        bar.tempo = bpm;
      } else if (bar.tempo == 0) {
        bar.tempo = bpm;
      }
    }
  }
}

void readDirection(const xml_node& d, Reading& r, XmlBar& bar, bool& visualCoda) {
  bool soundCoda = false;
  if (const xml_node s = d.child("sound")) {
    soundCoda = s.attribute("coda") || s.attribute("tocoda");
    readSound(s, r, bar);
  }
  for (xml_node type = d.child("direction-type"); type;
       type = type.next_sibling("direction-type")) {
    for (xml_node c = type.first_child(); c; c = c.next_sibling()) {
      const std::string_view name = c.name();
      if (name == "rehearsal") {
        if (bar.rehearsal.empty()) bar.rehearsal = trim(c.child_value());
      } else if (name == "segno") {
        bar.segno = true;
      } else if (name == "coda") {
        if (!soundCoda) visualCoda = true;
      } else if (name == "words") {
        readWords(c.child_value(), bar);
      } else if (name == "metronome" && bar.tempo == 0) {
        double unit = beatUnitQuarters(trim(c.child("beat-unit").child_value()));
        if (c.child("beat-unit-dot")) unit *= 1.5;
        double perMinute = 0;
        if (unit > 0 && parseLeadingNumber(c.child("per-minute").child_value(), perMinute) &&
            perMinute > 0 && perMinute * unit < 10000) {
          bar.tempo = perMinute * unit;
          r.tempoSeen = true;
        }
      }
    }
  }
}

void readBarline(const xml_node& b, XmlBar& bar) {
  if (const xml_node rep = b.child("repeat")) {
    const std::string dir = rep.attribute("direction").value();
    if (dir == "forward") {
      bar.repeatStart = true;
    } else if (dir == "backward") {
      int times = 2;
      if (const pugi::xml_attribute t = rep.attribute("times")) parseInt(t.value(), times);
      bar.repeatEndTimes = clampInt(times, 1, 16);
    }
  }
  if (const xml_node end = b.child("ending")) {
    const std::string type = end.attribute("type").value();
    if (type == "start") {
      const std::string numbers = end.attribute("number").value();
      size_t i = 0;
      while (i < numbers.size() && bar.endingNumbers.size() < 16) {
        const size_t j = numbers.find_first_of(", ", i);
        const std::string part = numbers.substr(i, j == std::string::npos ? j : j - i);
        int n = 0;
        if (!part.empty() && parseInt(part, n) && n >= 1 && n <= 16) bar.endingNumbers.push_back(n);
        if (j == std::string::npos) break;
        i = j + 1;
      }
    } else if (type == "stop" || type == "discontinue") {
      bar.endingStop = true;
    }
  }
  if (b.child("segno")) bar.segno = true;
  if (b.child("coda")) bar.coda = true;
}

XmlBar readMeasure(const xml_node& measure, const xml_node& content, Reading& r, bool& visualCoda) {
  XmlBar bar;
  bar.number = trim(measure.attribute("number").value());
  if (bar.number.size() > 12) bar.number.resize(12);
  bar.implicit = yes(measure.attribute("implicit"));
  double pos = 0;
  double filled = 0;

  for (xml_node c = content.first_child(); c; c = c.next_sibling()) {
    const std::string_view name = c.name();
    if (name == "attributes") {
      readAttributes(c, r);
    } else if (name == "note") {
      if (c.child("chord") || c.child("grace")) continue;
      pos = std::min(pos + durationOf(c, r), kMaxQuarters);
      filled = std::max(filled, pos);
    } else if (name == "backup") {
      pos = std::max(0.0, pos - durationOf(c, r));
    } else if (name == "forward") {
      pos = std::min(pos + durationOf(c, r), kMaxQuarters);
      filled = std::max(filled, pos);
    } else if (name == "harmony") {
      XmlHarmony h;
      double offset = 0;
      if (readHarmony(c, r, h, offset)) {
        h.quarters = std::max(0.0, pos + offset);
        bar.harmonies.push_back(std::move(h));
      }
    } else if (name == "direction") {
      readDirection(c, r, bar, visualCoda);
    } else if (name == "sound") {
      readSound(c, r, bar);
    } else if (name == "barline") {
      readBarline(c, bar);
    }
  }
  bar.beats = r.beats;
  bar.beatType = r.beatType;
  const double perQuarter = bar.beatType / 4.0;
  bar.lengthBeats = bar.beats;
  if (bar.implicit && filled > 0 && filled * perQuarter < bar.beats) {
    bar.lengthBeats = filled * perQuarter;
  }
  // Harmonies are placed by position, whatever order the voices gave them.
  std::stable_sort(
      bar.harmonies.begin(), bar.harmonies.end(),
      [](const XmlHarmony& a, const XmlHarmony& b) { return a.quarters < b.quarters; });
  return bar;
}

// One measure of the chosen part: where its number lives and where its
// music is (the same element in a partwise score, two in a timewise one).
struct MeasureRef {
  xml_node measure;
  xml_node content;
};

bool hasHarmony(const std::vector<MeasureRef>& measures) {
  for (const MeasureRef& m : measures) {
    if (m.content.child("harmony")) return true;
  }
  return false;
}

// The part-list's names by id; the first entry of an id counts.
std::unordered_map<std::string, std::string> partNames(const xml_node& root) {
  std::unordered_map<std::string, std::string> names;
  for (xml_node p = root.child("part-list").child("score-part"); p;
       p = p.next_sibling("score-part")) {
    names.emplace(p.attribute("id").value(), trim(p.child("part-name").child_value()));
  }
  return names;
}

void readTitle(const xml_node& root, XmlScore& score) {
  score.title = trim(root.child("work").child("work-title").child_value());
  if (score.title.empty()) score.title = trim(root.child("movement-title").child_value());
  if (score.title.empty()) {
    for (xml_node credit = root.child("credit"); credit; credit = credit.next_sibling("credit")) {
      if (trim(credit.child("credit-type").child_value()) == "title") {
        score.title = trim(credit.child("credit-words").child_value());
        break;
      }
    }
  }
  for (xml_node f =
           root.child("identification").child("miscellaneous").child("miscellaneous-field");
       f; f = f.next_sibling("miscellaneous-field")) {
    if (f.attribute("name").value() == kDegreesField && trim(f.child_value()) == "yes") {
      score.degreesMark = true;
    }
  }
  for (xml_node c = root.child("identification").child("creator"); c;
       c = c.next_sibling("creator")) {
    if (std::string_view(c.attribute("type").value()) == "composer") {
      score.composer = trim(c.child_value());
      break;
    }
  }
}

}  // namespace

bool parseMusicXml(std::string_view bytes, XmlScore& score, std::string& message) {
  score = XmlScore{};
  std::string unpacked;
  if (looksLikeZip(bytes)) {
    if (!extractMxlScore(bytes, kMaxMxlScoreBytes, unpacked, message)) return false;
    bytes = unpacked;
  }
  pugi::xml_document doc;
  if (!loadXml(bytes, doc, message)) return false;
  const xml_node root = doc.document_element();
  const std::string_view rootName = root.name();
  const bool partwise = rootName == "score-partwise";
  if (!partwise && rootName != "score-timewise") {
    message = rootName == "opus"
                  ? platform::translate("Charts",
                                        "MusicXMLのopusは楽譜の一覧で、楽譜そのものはありません: "
                                        "そのひとつを開いてください")
                  : platform::fillIn(platform::translate(
                                         "Charts", "MusicXMLの楽譜ではありません(文書は<%1>です)"),
                                     {rootName.substr(0, 40)});
    return false;
  }
  readTitle(root, score);

  // The measures of each part, in the order the score gives the parts.
  std::vector<std::string> ids;
  std::vector<std::vector<MeasureRef>> parts;
  // A score may hold as many parts as measures: each is found by a hash.
  std::unordered_map<std::string, size_t> indexOf;
  auto partIndex = [&](const std::string& id) {
    const auto [at, added] = indexOf.emplace(id, ids.size());
    if (added) {
      ids.push_back(id);
      parts.emplace_back();
    }
    return at->second;
  };
  if (partwise) {
    for (xml_node part = root.child("part"); part; part = part.next_sibling("part")) {
      auto& measures = parts[partIndex(part.attribute("id").value())];
      for (xml_node m = part.child("measure"); m; m = m.next_sibling("measure")) {
        measures.push_back({m, m});
      }
    }
  } else {
    for (xml_node m = root.child("measure"); m; m = m.next_sibling("measure")) {
      for (xml_node part = m.child("part"); part; part = part.next_sibling("part")) {
        parts[partIndex(part.attribute("id").value())].push_back({m, part});
      }
    }
  }
  size_t chosen = parts.size();
  std::optional<std::unordered_map<std::string, std::string>> names;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!hasHarmony(parts[i])) continue;
    if (chosen == parts.size()) {
      chosen = i;
    } else {
      if (!names) names = partNames(root);
      const auto named = names->find(ids[i]);
      const std::string name = named != names->end() ? named->second : std::string();
      score.notes.push_back(
          {0, platform::fillIn(
                  platform::translate(
                      "Charts",
                      "パート%1のコードは除きました: コードのある最初のパートだけを読みます"),
                  {name.empty() ? ids[i] : name})});
    }
  }
  if (chosen == parts.size()) {
    message = platform::translate("Charts", "楽譜にコードネーム(<harmony>)がありません");
    return false;
  }

  Reading r{score};
  std::vector<size_t> visualCodaBars;
  bool anyCodaMark = false;
  for (const MeasureRef& m : parts[chosen]) {
    bool visualCoda = false;
    ++r.barIndex;
    score.bars.push_back(readMeasure(m.measure, m.content, r, visualCoda));
    const XmlBar& bar = score.bars.back();
    anyCodaMark = anyCodaMark || bar.coda || bar.toCoda;
    if (visualCoda) visualCodaBars.push_back(score.bars.size() - 1);
  }
  if (!score.bars.empty() && !score.bars.front().words.empty()) {
    score.style = score.bars.front().words.front();
  }
  // Coda signs with no <sound> or words to say which is which: the first is
  // the jump, the last the coda itself.
  if (!anyCodaMark && visualCodaBars.size() >= 2) {
    score.bars[visualCodaBars.front()].toCoda = true;
    score.bars[visualCodaBars.back()].coda = true;
  } else if (!anyCodaMark && visualCodaBars.size() == 1) {
    score.bars[visualCodaBars.front()].coda = true;
  }
  return true;
}

}  // namespace kov::charts
