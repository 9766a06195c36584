#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kov::harmony {

// The notation in force for naming pitches: two song settings (relative, key)
// and two view settings of the main window (sharps, roman).
struct Notation {
  bool relative = false;
  int key = 0;  // pitch class of the tonic, 0 = C
  bool sharps = false;
  bool roman = true;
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
