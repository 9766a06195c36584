#include "charts/musicxml/musicxml_chord.h"

#include <array>
#include <string_view>

#include "harmony/chord_symbol.h"

namespace kov::charts {
namespace {

using harmony::ChordCell;

// Semitones above the root of each chord step 1..13 in a chord, -1 where the
// step is absent. Steps 2, 4 and 6 stand beside 9, 11 and 13 because a
// suspended or sixth chord is spelled with them.
using Steps = std::array<int, 14>;

constexpr int kAbsent = -1;

// The interval a step has in a dominant chord: what an added degree with no
// alteration means.
constexpr std::array<int, 14> kDominantStep = {0, 0, 2, 4, 5, 7, 9, 10, 12, 14, 16, 17, 19, 21};

struct KindInfo {
  std::string_view name;
  std::string_view shortName;  // the usual spelling on a lead sheet, for messages
  // steps as (step, semitones) pairs; the root is always there
  std::array<std::pair<int, int>, 6> steps;
  bool exact;  // false where the cell is only the nearest: the reader says so
};

// The kind values of the standard with the chord tones each one names, and
// whether the chart writes them as such (an augmented seventh becomes a
// seventh with a sharp fifth: the same notes, another name). The
// functional sixths are kept by the pitches they sound: the German sixth is a
// dominant seventh to the ear, the French one a seventh with a flat fifth, the
// Tristan chord a half-diminished seventh; the Italian one lacks the fifth.
constexpr std::pair<int, int> kNo = {0, 0};
constexpr std::array<KindInfo, 33> kKinds = {{
    {"major", "", {{{3, 4}, {5, 7}, kNo, kNo, kNo, kNo}}, true},
    {"minor", "m", {{{3, 3}, {5, 7}, kNo, kNo, kNo, kNo}}, true},
    {"augmented", "aug", {{{3, 4}, {5, 8}, kNo, kNo, kNo, kNo}}, true},
    {"diminished", "dim", {{{3, 3}, {5, 6}, kNo, kNo, kNo, kNo}}, true},
    {"dominant", "7", {{{3, 4}, {5, 7}, {7, 10}, kNo, kNo, kNo}}, true},
    {"major-seventh", "maj7", {{{3, 4}, {5, 7}, {7, 11}, kNo, kNo, kNo}}, true},
    {"minor-seventh", "m7", {{{3, 3}, {5, 7}, {7, 10}, kNo, kNo, kNo}}, true},
    {"diminished-seventh", "dim7", {{{3, 3}, {5, 6}, {7, 9}, kNo, kNo, kNo}}, true},
    {"augmented-seventh", "aug7", {{{3, 4}, {5, 8}, {7, 10}, kNo, kNo, kNo}}, true},
    {"half-diminished", "m7b5", {{{3, 3}, {5, 6}, {7, 10}, kNo, kNo, kNo}}, true},
    {"major-minor", "m(maj7)", {{{3, 3}, {5, 7}, {7, 11}, kNo, kNo, kNo}}, true},
    {"major-sixth", "6", {{{3, 4}, {5, 7}, {6, 9}, kNo, kNo, kNo}}, true},
    {"minor-sixth", "m6", {{{3, 3}, {5, 7}, {6, 9}, kNo, kNo, kNo}}, true},
    {"dominant-ninth", "9", {{{3, 4}, {5, 7}, {7, 10}, {9, 14}, kNo, kNo}}, true},
    {"major-ninth", "maj9", {{{3, 4}, {5, 7}, {7, 11}, {9, 14}, kNo, kNo}}, true},
    {"minor-ninth", "m9", {{{3, 3}, {5, 7}, {7, 10}, {9, 14}, kNo, kNo}}, true},
    {"dominant-11th", "11", {{{3, 4}, {5, 7}, {7, 10}, {9, 14}, {11, 17}, kNo}}, true},
    {"major-11th", "maj11", {{{3, 4}, {5, 7}, {7, 11}, {9, 14}, {11, 17}, kNo}}, true},
    {"minor-11th", "m11", {{{3, 3}, {5, 7}, {7, 10}, {9, 14}, {11, 17}, kNo}}, true},
    // A "13" is played without its eleventh, which clashes with the third;
    // a degree adds it where it is meant.
    {"dominant-13th", "13", {{{3, 4}, {5, 7}, {7, 10}, {9, 14}, {13, 21}, kNo}}, true},
    {"major-13th", "maj13", {{{3, 4}, {5, 7}, {7, 11}, {9, 14}, {13, 21}, kNo}}, true},
    {"minor-13th", "m13", {{{3, 3}, {5, 7}, {7, 10}, {9, 14}, {13, 21}, kNo}}, true},
    {"suspended-second", "sus2", {{{2, 2}, {5, 7}, kNo, kNo, kNo, kNo}}, true},
    {"suspended-fourth", "sus4", {{{4, 5}, {5, 7}, kNo, kNo, kNo, kNo}}, true},
    {"Neapolitan", "(Neapolitan)", {{{3, 4}, {5, 7}, kNo, kNo, kNo, kNo}}, true},
    {"Italian", "(Italian)", {{{3, 4}, {7, 10}, kNo, kNo, kNo, kNo}}, true},
    {"French", "(French)", {{{3, 4}, {5, 6}, {7, 10}, kNo, kNo, kNo}}, true},
    {"German", "(German)", {{{3, 4}, {5, 7}, {7, 10}, kNo, kNo, kNo}}, true},
    {"pedal", "(pedal)", {{kNo, kNo, kNo, kNo, kNo, kNo}}, true},
    {"power", "5", {{{5, 7}, kNo, kNo, kNo, kNo, kNo}}, true},
    {"Tristan", "(Tristan)", {{{3, 3}, {5, 6}, {7, 10}, kNo, kNo, kNo}}, true},
    {"other", "(other)", {{{3, 4}, {5, 7}, kNo, kNo, kNo, kNo}}, false},
    {"none", "N.C.", {{kNo, kNo, kNo, kNo, kNo, kNo}}, true},
}};

const KindInfo* findKind(std::string_view name) {
  for (const KindInfo& k : kKinds) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

Steps stepsOf(const KindInfo& kind) {
  Steps s;
  s.fill(kAbsent);
  s[1] = 0;
  for (auto [step, semis] : kind.steps) {
    if (step != 0) s[static_cast<size_t>(step)] = semis;
  }
  return s;
}

int clampAlter(int alter) {
  return alter < -2 ? -2 : alter > 2 ? 2 : alter;
}

// Applies the degrees in file order. An alteration of a step the kind does not
// hold adds it, which is what the writer of such a file meant.
void applyDegrees(Steps& s, const Steps& kindSteps, const std::vector<XmlDegree>& degrees) {
  for (const XmlDegree& d : degrees) {
    if (d.value < 1 || d.value > 13) continue;
    const auto v = static_cast<size_t>(d.value);
    const int alter = clampAlter(d.alter);
    switch (d.type) {
      case XmlDegree::Type::Subtract:
        s[v] = kAbsent;
        break;
      case XmlDegree::Type::Alter:
        s[v] = (kindSteps[v] != kAbsent ? kindSteps[v] : kDominantStep[v]) + alter;
        break;
      case XmlDegree::Type::Add:
        s[v] = kDominantStep[v] + alter;
        break;
    }
  }
}

// Folds the steps into the cell's fields, clearing `exact` wherever the cell
// cannot sound what the steps name.
ChordCell cellFromSteps(Steps s, std::string_view kind, bool& exact) {
  ChordCell c;
  auto take = [&](size_t step) {
    const int v = s[step];
    s[step] = kAbsent;
    return v;
  };
  const int three = take(3);
  int four = take(4);
  int two = take(2);
  const int five = take(5);
  int six = take(6);
  const int seven = take(7);
  take(1);
  take(8);  // octaves add no pitch class
  int nine = take(9);
  int eleven = take(11);
  int thirteen = take(13);
  if (take(10) != kAbsent || take(12) != kAbsent) exact = false;

  // A second, fourth or sixth beside the chord's own third or seventh is the
  // ninth, eleventh or thirteenth an octave lower.
  if (two != kAbsent && (three != kAbsent || four != kAbsent)) {
    if (nine == kAbsent) nine = two + 12;
    two = kAbsent;
  }
  if (four != kAbsent && three != kAbsent) {
    if (eleven == kAbsent) eleven = four + 12;
    four = kAbsent;
  }
  if (six != kAbsent && seven != kAbsent) {
    if (thirteen == kAbsent) thirteen = six + 12;
    six = kAbsent;
  }

  // third
  if (three == 4) {
    c.third = 0;
  } else if (three == 3) {
    c.third = 1;
  } else if (three == 5) {
    c.third = 2;
  } else if (three != kAbsent) {
    c.third = three < 3 ? 1 : 0;
    exact = false;
  } else if (four == 5) {
    c.third = 2;
  } else if (two != kAbsent) {
    // No second in the cell: a suspended fourth keeps the second as its ninth.
    c.third = 2;
    if (nine == kAbsent) nine = two + 12;
    exact = false;
  } else {
    c.third = four != kAbsent ? 2 : 0;
    exact = false;
  }

  // fifth
  if (five == 7) {
    c.fifth = 0;
  } else if (five == 6) {
    c.fifth = 1;
  } else if (five == 8) {
    c.fifth = 2;
  } else {
    // An omitted fifth is sounded anyway; an odd one goes to the nearer alteration.
    c.fifth = five == kAbsent ? 0 : five < 7 ? 1 : 2;
    exact = false;
  }

  // seventh, or the sixth in its place; a diminished seventh is the sixth's pitch
  if (seven == 10) {
    c.seventh = 1;
  } else if (seven == 11) {
    c.seventh = 2;
  } else if (seven == 9) {
    c.seventh = 3;
  } else if (seven != kAbsent) {
    c.seventh = seven > 11 ? 2 : 1;
    exact = false;
  } else if (six == 9) {
    c.seventh = 3;
  } else if (six == 8) {
    if (thirteen == kAbsent) thirteen = 20;
  } else if (six != kAbsent) {
    c.seventh = 3;
    exact = false;
  }

  if (nine == 14) {
    c.ninth = 1;
  } else if (nine == 13) {
    c.ninth = 2;
  } else if (nine == 15) {
    c.ninth = 3;
  } else if (nine != kAbsent) {
    c.ninth = nine < 14 ? 2 : 3;
    exact = false;
  }

  if (eleven == 17) {
    c.eleventh = 1;
  } else if (eleven == 18) {
    c.eleventh = 2;
  } else if (eleven != kAbsent) {
    c.eleventh = eleven < 17 ? 1 : 2;
    exact = false;
  }

  if (thirteen == 21) {
    c.thirteenth = 1;
  } else if (thirteen == 20) {
    c.thirteenth = 2;
  } else if (thirteen != kAbsent) {
    c.thirteenth = thirteen < 21 ? 2 : 1;
    exact = false;
  }

  // The cells "dim" and "aug" stand for the chords of those kinds only, so a
  // minor chord with a flat fifth written as such stays one. The dim cell
  // sounds the diminished seventh; the triad is the minor third with a flat
  // fifth, which sounds it exactly.
  const bool noExtras = c.seventh == 0 && c.ninth == 0 && c.eleventh == 0 && c.thirteenth == 0;
  if ((kind == "diminished" || kind == "diminished-seventh") && c.third == 1 && c.fifth == 1 &&
      c.seventh == 3 && seven == 9 && c.ninth == 0 && c.eleventh == 0 && c.thirteenth == 0) {
    c = ChordCell{c.root, 3, 0, 0, 0, 0, 0, 0};
  } else if (kind == "augmented" && c.third == 0 && c.fifth == 2 && noExtras) {
    c = ChordCell{c.root, 4, 0, 0, 0, 0, 0, 0};
  }
  return c;
}

}  // namespace

CellFromXml cellFromXmlChord(const XmlChord& chord) {
  CellFromXml out;
  if (chord.kind == "none") {
    out.noChord = true;
    return out;
  }
  if (chord.root < 0 || chord.root > 11) {
    out.exact = false;
    return out;
  }
  const KindInfo* kind = findKind(chord.kind);
  if (kind == nullptr) {
    out.unknownKind = true;
    kind = findKind("major");
  }
  const Steps kindSteps = stepsOf(*kind);
  Steps steps = kindSteps;
  applyDegrees(steps, kindSteps, chord.degrees);
  bool exact = kind->exact && !out.unknownKind;
  ChordCell c = cellFromSteps(steps, kind->name, exact);
  c.root = static_cast<uint8_t>(chord.root + 1);

  int bass = chord.bass;
  if (bass < 0 && chord.inversion > 0) {
    const size_t step = chord.inversion == 1 ? 3 : chord.inversion == 2 ? 5 : 7;
    int semis = steps[step];
    if (semis == kAbsent && step == 3) semis = steps[4] != kAbsent ? steps[4] : steps[2];
    if (semis != kAbsent) {
      bass = (chord.root + semis) % 12;
    } else {
      exact = false;
    }
  }
  if (bass >= 0 && bass <= 11) c.bass = static_cast<uint8_t>(bass + 1);
  out.cell = c;
  out.exact = exact;
  return out;
}

XmlQuality xmlQualityOf(const ChordCell& cell) {
  XmlQuality q;
  // The chart's own spelling of the quality and tensions, without root and bass.
  ChordCell plain = cell;
  plain.root = 1;
  plain.bass = 0;
  q.text = harmony::ChordSymbol(plain, harmony::Notation{}).substr(1);

  using T = XmlDegree::Type;
  if (cell.third == 3) {
    q.kind = "diminished-seventh";  // what the cell sounds
    return q;
  }
  if (cell.third == 1 && cell.fifth == 1 && cell.seventh == 0) {
    // The triad, as the reader takes it back.
    q.kind = "diminished";
    if (cell.ninth != 0)
      q.degrees.push_back({9, cell.ninth == 2 ? -1 : cell.ninth == 3 ? 1 : 0, T::Add});
    if (cell.eleventh != 0) q.degrees.push_back({11, cell.eleventh == 2 ? 1 : 0, T::Add});
    if (cell.thirteenth != 0) q.degrees.push_back({13, cell.thirteenth == 2 ? -1 : 0, T::Add});
    return q;
  }
  if (cell.third == 4) {
    q.kind = "augmented";
    return q;
  }
  bool ninthHeld = false;
  bool eleventhHeld = false;
  bool thirteenthHeld = false;
  if (cell.third == 2) {
    q.kind = "suspended-fourth";
    if (cell.seventh == 1) q.degrees.push_back({7, 0, T::Add});
    if (cell.seventh == 2) q.degrees.push_back({7, 1, T::Add});
    if (cell.seventh == 3) q.degrees.push_back({6, 0, T::Add});
  } else {
    const bool minor = cell.third == 1;
    static constexpr std::array<std::array<std::string_view, 4>, 2> kBase = {{
        {"major", "dominant", "major-seventh", "major-sixth"},
        {"minor", "minor-seventh", "major-minor", "minor-sixth"},
    }};
    q.kind = std::string(kBase[minor ? 1 : 0][cell.seventh & 3u]);
    // Stacked natural tensions over a seventh have kinds of their own.
    const bool stacks = cell.seventh == 1 || (cell.seventh == 2 && !minor);
    if (stacks && cell.ninth == 1) {
      static constexpr std::array<std::array<std::string_view, 3>, 3> kStacked = {{
          {"dominant-ninth", "dominant-11th", "dominant-13th"},
          {"major-ninth", "major-11th", "major-13th"},
          {"minor-ninth", "minor-11th", "minor-13th"},
      }};
      const size_t row = minor ? 2 : cell.seventh == 2 ? 1 : 0;
      size_t height = 0;
      ninthHeld = true;
      // A 13th kind holds no eleventh: with one, it is added as a degree.
      if (cell.thirteenth == 1) {
        height = 2;
        thirteenthHeld = true;
      } else if (cell.eleventh == 1) {
        height = 1;
        eleventhHeld = true;
      }
      q.kind = std::string(kStacked[row][height]);
    }
  }
  if (!ninthHeld && cell.ninth != 0) {
    q.degrees.push_back({9, cell.ninth == 2 ? -1 : cell.ninth == 3 ? 1 : 0, T::Add});
  }
  if (!eleventhHeld && cell.eleventh != 0) {
    q.degrees.push_back({11, cell.eleventh == 2 ? 1 : 0, T::Add});
  }
  if (!thirteenthHeld && cell.thirteenth != 0) {
    q.degrees.push_back({13, cell.thirteenth == 2 ? -1 : 0, T::Add});
  }
  if (cell.fifth != 0) q.degrees.push_back({5, cell.fifth == 1 ? -1 : 1, T::Alter});
  return q;
}

const std::vector<std::string>& xmlKindValues() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const KindInfo& k : kKinds) v.emplace_back(k.name);
    return v;
  }();
  return names;
}

std::string describeXmlChord(const XmlChord& chord) {
  static constexpr std::array<std::string_view, 12> kNames = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                              "Gb", "G",  "Ab", "A",  "Bb", "B"};
  std::string s = chord.root >= 0 && chord.root < 12 ? std::string(kNames[chord.root]) : "?";
  if (!chord.kindText.empty()) {
    s += chord.kindText.substr(0, 20);
  } else if (const KindInfo* kind = findKind(chord.kind)) {
    s += kind->shortName;
  } else {
    s += "(" + chord.kind.substr(0, 20) + ")";
  }
  for (const XmlDegree& d : chord.degrees) {
    const char* type = d.type == XmlDegree::Type::Add     ? "add"
                       : d.type == XmlDegree::Type::Alter ? "alt"
                                                          : "no";
    const int a = clampAlter(d.alter);
    std::string alter = a > 0 ? std::string(static_cast<size_t>(a), '#')
                              : std::string(static_cast<size_t>(-a), 'b');
    s += "(" + std::string(type) + " " + alter + std::to_string(d.value) + ")";
  }
  if (chord.bass >= 0 && chord.bass < 12) s += "/" + std::string(kNames[chord.bass]);
  return s;
}

}  // namespace kov::charts
