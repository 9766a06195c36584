#pragma once

#include <QObject>
#include <array>

#include "harmony/chord_cell.h"

class QCheckBox;
class QWidget;

namespace kov::gui {

class ClickLabel;
class SelectorList;

// The chord entry panel: the key list, the eight selector lists with their
// headers, the relative check box and the two notation toggles. The entry
// chord has no record of its own: it is the lists' selection.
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

  // The entry chord read from the selections (root = position + 1). A list
  // without a selection reads as its first row.
  harmony::ChordCell entryChord() const;
  // Selects the first row of the first chord list that has no selection.
  // Returns false when every list has one.
  bool selectFirstMissing();

  // Fills the root list with the captions for `relative` and the bass list
  // with "" and the same captions, keeping the bass position.
  void relistPitchSelectors(bool relative);
  // Greys the fifth to thirteenth lists for a diminished or augmented third,
  // keeping their selections.
  void applyThirdGreying();

  // The view settings kept in the toggles' tags.
  bool sharps() const;
  bool roman() const;
  void toggleSharps();
  void toggleRoman();

 Q_SIGNALS:
  void chordListChosen(Field field);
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
