#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kov::harmony {

// The instrument a chart is read for. A transposing instrument reads its
// part a fixed interval above the pitch it sounds: B-flat a major second,
// E-flat a major sixth, F a fifth. Only the names change; the sound and the
// song stay at concert pitch.
enum class InstrumentView { Concert, Bb, Eb, F };

// Semitones from the sounding to the written pitch: 0, 2, 9 or 7.
int writtenInterval(InstrumentView view);
// "C", "Bb", "Eb", "F"; and back (nullopt for any other name).
std::string_view instrumentViewName(InstrumentView view);
std::optional<InstrumentView> instrumentViewNamed(std::string_view name);

// The notation in force for naming pitches: two song settings (relative, key)
// and three view settings of the main window (sharps, roman, view).
struct Notation {
  bool relative = false;
  int key = 0;  // pitch class of the tonic, 0 = C
  bool sharps = false;
  bool roman = true;
  // Letters are named as this instrument reads them; Roman degrees, which
  // count from the key, read the same for every instrument.
  InstrumentView view = InstrumentView::Concert;
};

// 12 pitch classes x 4 name sets: letters with flats, letters with sharps,
// Roman degrees with flats, Roman degrees with sharps.
class NoteNameTable {
 public:
  static constexpr int kSets = 4;
  NoteNameTable();
  const std::string& name(int pitchClass, int set) const { return names_[set * 12 + pitchClass]; }

 private:
  std::array<std::string, 48> names_;
};

// The table of the program, filled once.
const NoteNameTable& noteNameTable();

// Name of pitch class p (0..11, absolute or a degree as stored). A value
// outside 0..11, which only a damaged song file can hold, is named "?".
std::string PitchName(int p, const Notation& notation);

// Captions of the root selector L_pos (and, after the empty item, of L_base)
// and of the key list L_key.
extern const std::array<std::string_view, 12> kLetterCaptions;
extern const std::array<std::string_view, 12> kRomanCaptions;
inline const std::array<std::string_view, 12>& pitchCaptions(bool relative) {
  return relative ? kRomanCaptions : kLetterCaptions;
}

// Captions of the toggle labels: each names the mode a click switches to.
std::string_view hanonCaption(bool sharps);
std::string_view soutaiCaption(bool roman);

}  // namespace kov::harmony
