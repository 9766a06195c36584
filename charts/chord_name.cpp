#include "charts/chord_name.h"

#include <array>
#include <vector>

#include "harmony/chord_symbol.h"
#include "platform/catalogue.h"

namespace kov::charts {
namespace {

using harmony::ChordCell;

constexpr std::array<int, 7> kLetterPitch = {9, 11, 0, 2, 4, 5, 7};  // A..G

class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  bool done() const { return i_ >= s_.size(); }
  std::string_view rest() const { return s_.substr(i_); }
  size_t pos() const { return i_; }
  void seek(size_t p) { i_ = p; }
  bool eat(std::string_view token) {
    if (!rest().starts_with(token)) return false;
    i_ += token.size();
    return true;
  }
  char peek() const { return done() ? '\0' : s_[i_]; }
  bool peekDigit() const { return peek() >= '0' && peek() <= '9'; }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

// +1 for a sharp, -1 for a flat, 0 when none is there.
int eatAccidental(Cursor& c) {
  if (c.eat("#") || c.eat("♯")) return 1;
  if (c.eat("b") || c.eat("♭")) return -1;
  return 0;
}

struct Note {
  int pitch = 0;  // pitch class or degree 0..11
  bool roman = false;
  bool lowerCase = false;  // a lower-case Roman numeral: a minor chord
};

std::optional<int> eatRomanNumeral(Cursor& c, bool& lowerCase) {
  // Longest first, so that "VII" is not read as "V" and "II".
  struct Numeral {
    std::string_view text;
    int pitch;
  };
  static constexpr std::array<Numeral, 14> kAscii = {{{"VII", 11},
                                                      {"VI", 9},
                                                      {"IV", 5},
                                                      {"V", 7},
                                                      {"III", 4},
                                                      {"II", 2},
                                                      {"I", 0},
                                                      {"vii", 11},
                                                      {"vi", 9},
                                                      {"iv", 5},
                                                      {"v", 7},
                                                      {"iii", 4},
                                                      {"ii", 2},
                                                      {"i", 0}}};
  for (size_t k = 0; k < kAscii.size(); ++k) {
    if (c.eat(kAscii[k].text)) {
      lowerCase = k >= 7;
      return kAscii[k].pitch;
    }
  }
  return std::nullopt;
}

// The program's own numerals U+2160..U+2166, written with the accidental after.
std::optional<int> eatUnicodeNumeral(Cursor& c) {
  static constexpr std::array<std::string_view, 7> kNumerals = {"Ⅰ", "Ⅱ", "Ⅲ", "Ⅳ", "Ⅴ", "Ⅵ", "Ⅶ"};
  static constexpr std::array<int, 7> kPitch = {0, 2, 4, 5, 7, 9, 11};
  for (size_t k = 0; k < kNumerals.size(); ++k) {
    if (c.eat(kNumerals[k])) return kPitch[k];
  }
  return std::nullopt;
}

std::optional<Note> eatNote(Cursor& c) {
  const char first = c.peek();
  if (first >= 'A' && first <= 'G') {
    c.eat(std::string_view(&first, 1));
    int pitch = kLetterPitch[static_cast<size_t>(first - 'A')];
    pitch += eatAccidental(c);
    return Note{(pitch + 12) % 12, false, false};
  }
  if (auto degree = eatUnicodeNumeral(c)) {
    return Note{(*degree + eatAccidental(c) + 12) % 12, true, false};
  }
  const size_t start = c.pos();
  const int before = eatAccidental(c);
  bool lowerCase = false;
  if (auto degree = eatRomanNumeral(c, lowerCase)) {
    return Note{(*degree + before + 12) % 12, true, lowerCase};
  }
  c.seek(start);
  return std::nullopt;
}

// The quality as the suffix spells it, before it is fitted into a cell.
struct Quality {
  enum Kind { Major, Minor, HalfDiminished, Diminished, Augmented } kind = Major;
  bool sus4 = false;
  bool sus2 = false;
  bool majorMark = false;  // M, maj, ^, Δ
  int seventh = 0;         // 0 none, 1 seventh (minor or major by the mark), 3 sixth
  int fifth = 0;           // 0, 1 flat, 2 sharp
  int ninth = 0;           // as the cell: 1 natural, 2 flat, 3 sharp
  int eleventh = 0;        // 1 natural, 2 sharp
  int thirteenth = 0;      // 1 natural, 2 flat
  bool softNinth = false;  // the ninth that 11 and 13 bring, which an altered ninth replaces
  bool alt = false;
  bool power = false;
  bool addThird = false;             // "7susadd3": the third beside the fourth
  std::vector<std::string> dropped;  // what the cell cannot hold
};

// Sets one tension; a second, different value for the same degree cannot be
// held by the cell and is reported.
void setTension(int& field, int value, const char* what, Quality& q) {
  if (field != 0 && field != value) {
    q.dropped.push_back(platform::translate("Charts", what));
    return;
  }
  field = value;
}

// An altered or added degree: the accidental (-1, 0, +1) and the number.
bool applyDegree(int accidental, int degree, Quality& q) {
  switch (degree) {
    case 2:
    case 9:
      if (q.softNinth) q.ninth = 0;
      q.softNinth = false;
      setTension(q.ninth,
                 accidental < 0   ? 2
                 : accidental > 0 ? 3
                                  : 1,
                 KOV_TR_NOOP("Charts", "重複した9th"), q);
      return true;
    case 3:
      // The major third is in every chord that has no other third; beside
      // a suspended fourth the cell cannot add it.
      if (accidental != 0) return false;
      q.addThird = true;
      return true;
    case 4:
    case 11:
      if (accidental < 0) return false;
      setTension(q.eleventh, accidental > 0 ? 2 : 1, KOV_TR_NOOP("Charts", "重複した11th"), q);
      return true;
    case 6:
    case 13:
      if (accidental > 0) return false;
      if (degree == 6 && accidental == 0) {
        q.seventh = 3;
        return true;
      }
      setTension(q.thirteenth, accidental < 0 ? 2 : 1, KOV_TR_NOOP("Charts", "重複した13th"), q);
      return true;
    case 5:
      if (accidental == 0) return true;  // a natural fifth adds nothing
      setTension(q.fifth, accidental < 0 ? 1 : 2, KOV_TR_NOOP("Charts", "重複した5th"), q);
      return true;
    case 7:
      if (accidental < 0 && q.seventh == 0) {  // "b7": the minor seventh
        q.seventh = 1;
        return true;
      }
      return false;
    default:
      return false;
  }
}

std::optional<int> eatNumber(Cursor& c) {
  if (!c.peekDigit()) return std::nullopt;
  int value = 0;
  int digits = 0;
  while (c.peekDigit() && digits < 3) {
    value = value * 10 + (c.peek() - '0');
    c.eat(c.rest().substr(0, 1));
    ++digits;
  }
  return value;
}

// The extension number right after the quality: 7, 9, 11 and 13 bring the
// seventh and the tensions below them; 6 and 69 the sixth.
bool applyExtension(int number, Quality& q) {
  switch (number) {
    case 2:
      q.ninth = 1;
      return true;
    case 4:
      q.sus4 = true;
      return true;
    case 5:
      return true;
    case 6:
      q.seventh = 3;
      return true;
    case 69:
      q.seventh = 3;
      q.ninth = 1;
      return true;
    case 7:
      q.seventh = 1;
      return true;
    case 9:
      q.seventh = 1;
      q.ninth = 1;
      return true;
    case 11:
      q.seventh = 1;
      q.ninth = 1;
      q.softNinth = true;
      q.eleventh = 1;
      return true;
    case 13:
      q.seventh = 1;
      q.ninth = 1;
      q.softNinth = true;
      q.thirteenth = 1;
      return true;
    default:
      return false;
  }
}

// The major seventh mark; *triangle says it was one that means a major
// seventh even without a number ("C^", "CΔ").
bool eatMajorMark(Cursor& c, bool* triangle = nullptr) {
  for (std::string_view mark : {"^", "Δ", "∆"}) {
    if (c.eat(mark)) {
      if (triangle) *triangle = true;
      return true;
    }
  }
  for (std::string_view mark : {"maj", "Maj", "MAJ", "ma", "Ma", "M"}) {
    if (c.eat(mark)) return true;
  }
  return false;
}

bool parseSuffix(std::string_view suffix, bool lowerCaseRoman, Quality& q) {
  if (suffix == "5") {
    q.power = true;
    return true;
  }
  Cursor c(suffix);
  if (lowerCaseRoman) q.kind = Quality::Minor;

  // The quality comes first; "-" and "+" mean minor and augmented only here.
  // The major mark is tried before "m", which also starts "maj".
  bool triangle = false;
  if (eatMajorMark(c, &triangle)) {
    q.majorMark = true;
  } else if (c.eat("ø") || c.eat("Ø") || c.eat("h")) {
    q.kind = Quality::HalfDiminished;
  } else if (c.eat("dim") || c.eat("°") || c.eat("º") ||
             (!c.rest().starts_with("omit") && c.eat("o"))) {
    q.kind = Quality::Diminished;
  } else if (c.eat("aug") || c.eat("+")) {
    q.kind = Quality::Augmented;
  } else if (c.eat("min") || c.eat("mi") || c.eat("m") || c.eat("-")) {
    q.kind = Quality::Minor;
    if (c.eat("(maj") || c.eat("(M") || c.eat("(^") || eatMajorMark(c, &triangle)) {
      q.majorMark = true;
    }
  }
  // A bare "^" or "Δ" is a major seventh; a bare "M" or "maj" a major chord.
  if (q.majorMark && triangle && !c.peekDigit()) q.seventh = 1;
  if (c.eat("6/9")) {
    applyExtension(69, q);
  } else if (auto number = eatNumber(c)) {
    if (!applyExtension(*number, q)) return false;
  }

  // Then any number of sus, add, alterations and tensions, in parentheses or not.
  bool inParens = false;
  while (!c.done()) {
    if (c.eat("(")) {
      inParens = true;
      continue;
    }
    if (c.eat(")")) {
      inParens = false;
      continue;
    }
    if (inParens && (c.eat(",") || c.eat(" "))) continue;
    if (c.eat("sus")) {
      if (c.eat("4")) {
        q.sus4 = true;
      } else if (c.eat("2")) {
        q.sus2 = true;
      } else {
        q.sus4 = true;
      }
      continue;
    }
    if (c.eat("alt")) {
      q.alt = true;
      if (q.seventh == 0) q.seventh = 1;
      continue;
    }
    if (c.eat("add")) {
      const int accidental = c.eat("#") || c.eat("♯") || c.eat("+")   ? 1
                             : c.eat("b") || c.eat("♭") || c.eat("-") ? -1
                                                                      : 0;
      auto number = eatNumber(c);
      if (!number || !applyDegree(accidental, *number, q)) return false;
      continue;
    }
    if (c.eat("omit") || c.eat("no")) {
      auto number = eatNumber(c);
      if (!number) return false;
      q.dropped.push_back("no" + std::to_string(*number));
      continue;
    }
    if (eatMajorMark(c)) {  // mM7, m(maj7), -^7, 7sus then M7 ...
      q.majorMark = true;
      auto number = eatNumber(c);
      if (number && *number != 7 && !applyExtension(*number, q)) return false;
      if (q.seventh == 0 || q.seventh == 1) q.seventh = 1;
      continue;
    }
    int accidental = 0;
    if (c.eat("#") || c.eat("♯") || c.eat("+")) {
      accidental = 1;
    } else if (c.eat("b") || c.eat("♭") || c.eat("-")) {
      accidental = -1;
    }
    auto number = eatNumber(c);
    if (!number) return false;
    if (accidental == 0 && !inParens && q.seventh == 0 && q.ninth == 0 &&
        (*number == 7 || *number == 9 || *number == 11 || *number == 13)) {
      // A late extension number, as in "Csus7" or "Co7".
      if (!applyExtension(*number, q)) return false;
      continue;
    }
    if (accidental == 0 && *number == 7) {
      if (q.seventh == 0) q.seventh = 1;
      continue;
    }
    if (!applyDegree(accidental, *number, q)) return false;
  }
  return true;
}

// Fits the quality into the cell's fields; `q.dropped` collects the rest.
void fitQuality(Quality& q, ChordCell& cell) {
  const int seventh = q.seventh == 1 ? (q.majorMark ? 2 : 1) : q.seventh;
  auto tensions = [&] {
    cell.ninth = static_cast<uint8_t>(q.ninth);
    cell.eleventh = static_cast<uint8_t>(q.eleventh);
    cell.thirteenth = static_cast<uint8_t>(q.thirteenth);
  };
  auto ignoredTensions = [&] {
    if (q.ninth || q.eleventh || q.thirteenth || q.fifth) {
      q.dropped.push_back(platform::translate("Charts", "テンション"));
    }
  };
  switch (q.kind) {
    case Quality::Diminished:
      if (seventh == 1 || seventh == 3) {
        // The dim cell sounds the diminished seventh (root, +3, +6, +9).
        cell.third = 3;
        ignoredTensions();
        return;
      }
      // The triad, or a major seventh over it: a minor third with a flat
      // fifth sounds exactly that.
      cell.third = 1;
      cell.fifth = 1;
      cell.seventh = static_cast<uint8_t>(seventh);
      tensions();
      return;
    case Quality::Augmented:
      if (seventh == 0) {
        cell.third = 4;
        ignoredTensions();
        return;
      }
      // An augmented seventh chord is a seventh chord with a sharp fifth:
      // the same notes.
      cell.third = 0;
      cell.fifth = 2;
      cell.seventh = static_cast<uint8_t>(seventh);
      tensions();
      return;
    case Quality::HalfDiminished:
      cell.third = 1;
      cell.fifth = 1;
      cell.seventh = static_cast<uint8_t>(seventh == 0 ? 1 : seventh);
      tensions();
      return;
    case Quality::Minor:
      cell.third = 1;
      break;
    case Quality::Major:
      cell.third = 0;
      break;
  }
  cell.seventh = static_cast<uint8_t>(seventh);
  cell.fifth = static_cast<uint8_t>(q.fifth);
  if (q.alt) {
    // The altered dominant: sharp ninth and flat thirteenth over the seventh.
    q.dropped.push_back("alt");
    if (q.ninth == 0) q.ninth = 3;
    if (q.thirteenth == 0) q.thirteenth = 2;
  }
  if (q.sus4 || q.sus2) {
    if (cell.third == 1) q.dropped.push_back(platform::translate("Charts", "短3度"));
    if (q.addThird) q.dropped.push_back("add3");
    cell.third = 2;
    if (q.sus2) {
      // No second in the cell: keep the ninth over a suspended fourth.
      q.dropped.push_back("sus2");
      if (q.ninth == 0) q.ninth = 1;
    }
  }
  if (q.power) q.dropped.push_back(platform::translate("Charts", "パワーコード"));
  tensions();
}

std::string joinDropped(const std::vector<std::string>& dropped) {
  std::string text;
  for (const auto& item : dropped) {
    if (!text.empty()) text += ", ";
    text += item;
  }
  return text;
}

}  // namespace

std::optional<ParsedChord> parseChordName(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 64) return std::nullopt;

  Cursor c(text);
  auto root = eatNote(c);
  if (!root) return std::nullopt;
  std::string_view suffix = c.rest();

  // The bass follows the last "/" that a note name follows to the end; the
  // "/" of "6/9" is followed by a digit and stays in the suffix.
  std::optional<Note> bass;
  for (size_t slash = suffix.rfind('/'); slash != std::string_view::npos;
       slash = slash == 0 ? std::string_view::npos : suffix.rfind('/', slash - 1)) {
    Cursor b(suffix.substr(slash + 1));
    auto note = eatNote(b);
    if (note && b.done()) {
      bass = note;
      suffix = suffix.substr(0, slash);
      break;
    }
  }
  if (bass && bass->roman != root->roman) return std::nullopt;

  Quality q;
  if (!parseSuffix(suffix, root->lowerCase, q)) return std::nullopt;
  ParsedChord parsed;
  parsed.roman = root->roman;
  parsed.cell.root = static_cast<uint8_t>(root->pitch + 1);
  if (bass) parsed.cell.bass = static_cast<uint8_t>(bass->pitch + 1);
  fitQuality(q, parsed.cell);
  parsed.approximation = joinDropped(q.dropped);
  return parsed;
}

harmony::ChordCell canonicalCell(const harmony::ChordCell& cell) {
  if (cell.empty()) return {};
  ChordCell out = cell;
  if (out.third == 3 || out.third == 4) {
    out.fifth = out.seventh = out.ninth = out.eleventh = out.thirteenth = 0;
  }
  return out;
}

namespace {

std::string irealName(const ChordCell& cell, int key, bool relative) {
  harmony::Notation letters;  // flats, letters
  const int shift = relative ? key : 0;
  auto name = [&](int stored) { return harmony::PitchName((stored - 1 + shift) % 12, letters); };
  std::string text = name(cell.root);
  const size_t rootLength = text.size();
  const bool diminishedTriad = cell.third == 1 && cell.fifth == 1 && cell.seventh == 0 &&
                               cell.ninth == 0 && cell.eleventh == 0 && cell.thirteenth == 0;
  if (cell.third == 3) {
    text += "o7";  // what the cell sounds
  } else if (diminishedTriad) {
    text += "o";
  } else if (cell.third == 4) {
    text += "+";
  } else {
    const bool halfDim = cell.third == 1 && cell.fifth == 1 && cell.seventh == 1;
    if (halfDim) {
      text += "h";
    } else if (cell.third == 1) {
      text += "-";
    }
    // Fold a natural ninth (and eleventh or thirteenth) into the number, as
    // the charts write C9, C-11, C^13.
    int number = 0;
    bool ninthInNumber = false, eleventhInNumber = false, thirteenthInNumber = false;
    if ((cell.seventh == 1 || cell.seventh == 2) && cell.ninth == 1) {
      ninthInNumber = true;
      number = 9;
      if (cell.eleventh == 1) {
        eleventhInNumber = true;
        number = 11;
      } else if (cell.thirteenth == 1) {
        thirteenthInNumber = true;
        number = 13;
      }
    }
    if (cell.seventh == 3 && cell.ninth == 1) {
      text += "69";
      ninthInNumber = true;
    } else if (cell.seventh == 3) {
      text += "6";
    } else if (cell.seventh == 2) {
      text += "^" + std::to_string(number == 0 ? 7 : number);
    } else if (cell.seventh == 1) {
      text += std::to_string(number == 0 ? 7 : number);
    }
    if (cell.third == 2) text += "sus";
    // Natural degrees that the number does not hold are added ("C7add13");
    // altered ones follow the number directly ("C7b9#11"), or "add" when
    // nothing stands between them and the root, whose name they would extend.
    auto altered = [&](std::string_view piece) {
      if (text.size() == rootLength) text += "add";
      text += piece;
    };
    if (!ninthInNumber && cell.ninth != 0) {
      if (cell.ninth == 1) text += "add9";
      if (cell.ninth == 2) altered("b9");
      if (cell.ninth == 3) altered("#9");
    }
    if (!eleventhInNumber && cell.eleventh != 0) {
      if (cell.eleventh == 2) {
        altered("#11");
      } else {
        text += "add11";
      }
    }
    if (!thirteenthInNumber && cell.thirteenth != 0) {
      if (cell.thirteenth == 2) {
        altered("b13");
      } else {
        text += "add13";
      }
    }
    if (!halfDim && cell.fifth != 0) altered(cell.fifth == 1 ? "b5" : "#5");
  }
  if (cell.bass != 0) text += "/" + name(cell.bass);
  return text;
}

// "Ⅶb7/Ⅱ" as "bVII7/II": the chart's numerals in ASCII, the accidental
// that follows each one put before it.
std::string asciiDegrees(std::string_view symbol) {
  static constexpr std::array<std::string_view, 7> kNumerals = {"Ⅰ", "Ⅱ", "Ⅲ", "Ⅳ", "Ⅴ", "Ⅵ", "Ⅶ"};
  static constexpr std::array<std::string_view, 7> kAscii = {"I", "II", "III", "IV",
                                                             "V", "VI", "VII"};
  std::string out;
  for (size_t i = 0; i < symbol.size();) {
    bool numeral = false;
    for (size_t k = 0; k < kNumerals.size(); ++k) {
      if (symbol.substr(i).starts_with(kNumerals[k])) {
        i += kNumerals[k].size();
        if (i < symbol.size() && (symbol[i] == 'b' || symbol[i] == '#')) out += symbol[i++];
        out += kAscii[k];
        numeral = true;
        break;
      }
    }
    if (!numeral) out += symbol[i++];
  }
  return out;
}

}  // namespace

std::string chordName(const harmony::ChordCell& cell, ChordSpelling spelling, bool relative,
                      int key) {
  if (spelling == ChordSpelling::IReal) return irealName(cell, key, relative);
  if (spelling == ChordSpelling::Ascii)
    return asciiDegrees(chordName(cell, ChordSpelling::Symbol, relative, key));
  harmony::Notation notation;
  notation.relative = relative;
  notation.key = key;
  std::string text = harmony::ChordSymbol(cell, notation);
  // The chart shows the dim cell as "dim"; other programs read that as the
  // triad, and the cell sounds the diminished seventh.
  if (cell.third == 3) {
    const size_t dim = text.find("dim");
    if (dim != std::string::npos) text.insert(dim + 3, "7");
  }
  if (cell.bass != 0 && cell.bass == cell.root) {
    text += "/" + harmony::PitchName(cell.bass - 1, notation);
  }
  return text;
}

}  // namespace kov::charts
