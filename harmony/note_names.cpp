#include "harmony/note_names.h"

namespace kov::harmony {
namespace {

constexpr std::array<std::string_view, 12> kFlatLetters = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                           "Gb", "G",  "Ab", "A",  "Bb", "B"};
constexpr std::array<std::string_view, 12> kSharpLetters = {"C",  "C#", "D",  "D#", "E",  "F",
                                                            "F#", "G",  "G#", "A",  "A#", "B"};
constexpr std::array<std::string_view, 12> kFlatRoman = {"Ⅰ",  "Ⅱb", "Ⅱ",  "Ⅲb", "Ⅲ",  "Ⅳ",
                                                         "Ⅴb", "Ⅴ",  "Ⅵb", "Ⅵ",  "Ⅶb", "Ⅶ"};
constexpr std::array<std::string_view, 12> kSharpRoman = {"Ⅰ",  "Ⅰ#", "Ⅱ",  "Ⅱ#", "Ⅲ",  "Ⅳ",
                                                          "Ⅳ#", "Ⅴ",  "Ⅴ#", "Ⅵ",  "Ⅵ#", "Ⅶ"};

}  // namespace

const std::array<std::string_view, 12> kLetterCaptions = {
    "C", "Db(C#)", "D", "Eb(D#)", "E", "F", "Gb(F#)", "G", "Ab(G#)", "A", "Bb(A#)", "B"};
const std::array<std::string_view, 12> kRomanCaptions = {
    "Ⅰ", "Ⅱb(Ⅰ#)", "Ⅱ", "Ⅲb(Ⅱ#)", "Ⅲ", "Ⅳ", "Ⅴb(Ⅳ#)", "Ⅴ", "Ⅵb(Ⅴ#)", "Ⅵ", "Ⅶb(Ⅵ#)", "Ⅶ"};

NoteNameTable::NoteNameTable() {
  const std::array<const std::array<std::string_view, 12>*, kSets> sets = {
      &kFlatLetters, &kSharpLetters, &kFlatRoman, &kSharpRoman};
  for (int s = 0; s < kSets; ++s) {
    for (int p = 0; p < 12; ++p) names_[s * 12 + p] = std::string((*sets[s])[p]);
  }
}

const NoteNameTable& noteNameTable() {
  static const NoteNameTable table;
  return table;
}

int writtenInterval(InstrumentView view) {
  switch (view) {
    case InstrumentView::Bb:
      return 2;
    case InstrumentView::Eb:
      return 9;
    case InstrumentView::F:
      return 7;
    case InstrumentView::Concert:
      break;
  }
  return 0;
}

std::string_view instrumentViewName(InstrumentView view) {
  switch (view) {
    case InstrumentView::Bb:
      return "Bb";
    case InstrumentView::Eb:
      return "Eb";
    case InstrumentView::F:
      return "F";
    case InstrumentView::Concert:
      break;
  }
  return "C";
}

std::optional<InstrumentView> instrumentViewNamed(std::string_view name) {
  for (InstrumentView view :
       {InstrumentView::Concert, InstrumentView::Bb, InstrumentView::Eb, InstrumentView::F}) {
    if (name == instrumentViewName(view)) return view;
  }
  return std::nullopt;
}

std::string PitchName(int p, const Notation& notation) {
  if (p < 0 || p > 11) return "?";
  int set = notation.sharps ? 1 : 0;
  int pitch = (p + writtenInterval(notation.view)) % 12;
  if (notation.relative) {
    if (notation.roman) {
      set += 2;
      pitch = p;
    } else {
      // A key outside 0..11 from a damaged file still lands inside the table;
      // reducing it first keeps the sum from overflowing for any key.
      pitch = ((pitch + notation.key % 12) % 12 + 12) % 12;
    }
  }
  return noteNameTable().name(pitch, set);
}

std::string_view hanonCaption(bool sharps) {
  return sharps ? "半音は♭で表示" : "半音は♯で表示";
}

std::string_view soutaiCaption(bool roman) {
  return roman ? "絶対音程で表示" : "相対音程で表示";
}

}  // namespace kov::harmony
