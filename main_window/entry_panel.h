#pragma once

#include <QObject>
#include <array>

#include "harmony/chord_cell.h"

class QCheckBox;
class QWidget;

namespace kov::gui {

class ClickLabel;
class SelectorList;

// What the entry panel shows, kept by the window: the entry chord and the two
// notation toggles. The controls show it and report the user's choices; the
// window never reads it back from them.
struct EntryState {
  // Root 1..12 (the root list's row + 1), the other fields their lists' rows.
  harmony::ChordCell chord = harmony::ChordCell::fromBytes({1, 0, 0, 0, 0, 0, 0, 0});
  bool sharps = false;  // Lbl_hanon: semitones named with sharps
  bool roman = true;    // Lbl_soutai: a relative song in numerals
};

// The chord entry panel: the key list, the eight selector lists with their
// headers, the relative check box and the two notation toggles.
class EntryPanel : public QObject {
  Q_OBJECT
 public:
  // The eight chord lists in the order the entry chord is read.
  enum Field { Root, Third, Fifth, Seventh, Ninth, Eleventh, Thirteenth, Bass, kFields };

  explicit EntryPanel(QWidget* form);

  SelectorList* keyList() const { return key_; }
  SelectorList* list(Field field) const { return lists_[field]; }
  QCheckBox* relativeBox() const { return relative_; }
  ClickLabel* soutaiToggle() const { return soutai_; }

  // The entry chord with `field` set from row `row` of its list.
  static harmony::ChordCell withChoice(harmony::ChordCell chord, Field field, int row);
  // Selects the first row of the first chord list that has no selection.
  // Returns false when every list has one.
  bool selectFirstMissing();

  // Fills the root list with the captions for `relative` and the bass list
  // with "" and the same captions, keeping the bass position.
  void relistPitchSelectors(bool relative);
  // Greys the fifth to thirteenth lists for a diminished or augmented third,
  // keeping their selections.
  void applyThirdGreying(int third);

  // Shows the notation flags in the toggles: their captions, and the tags
  // "0"/"1" they carry.
  void showNotation(const EntryState& state);

 Q_SIGNALS:
  void chordListChosen(Field field, int row);
  void keyChosen(int key);
  void relativeToggled(bool relative);
  void hanonClicked();
  void soutaiClicked();

 private:
  SelectorList* key_ = nullptr;
  std::array<SelectorList*, kFields> lists_{};
  QCheckBox* relative_ = nullptr;
  ClickLabel* soutai_ = nullptr;
  ClickLabel* hanon_ = nullptr;
};

}  // namespace kov::gui
