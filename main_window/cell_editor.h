#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <optional>

#include "harmony/chord_cell.h"
#include "harmony/note_names.h"

class QLabel;
class QWidget;

namespace kov::gui {

class ChordLineEdit;

// What a typed chord name comes to in the song's notation.
struct TypedChord {
  enum class Kind {
    Chord,       // `cell` is the chord, root and bass stored as the song stores them
    Empty,       // nothing typed: the cell is emptied
    Unreadable,  // `reason` says why
  };
  Kind kind = Kind::Unreadable;
  harmony::ChordCell cell;
  QString reason;  // why a name is unreadable
  // What of the chord a cell cannot hold ("dim7", "alt" ...); empty when
  // the cell is exactly the chord.
  QString dropped;
};

// Reads a typed chord name through the chord-name reader of the chart
// formats, so the same spellings serve here and in imported charts. Letters
// are read as the chart shows them: in the view's instrument, and in a
// relative song converted to degrees with the key; Roman numerals are
// degrees and only a relative song has them.
TypedChord readTypedChord(const QString& text, const harmony::Notation& notation);

// The editor that opens over a chart cell when a chord is typed on it.
// Enter, Tab and Shift+Tab hand the text on (`entered`, with where the
// selection goes after writing); Escape, or a click elsewhere in the window,
// closes it without writing. An unreadable name keeps the
// editor open with the text and a line under it that says why.
class CellEditor : public QObject {
  Q_OBJECT
 public:
  // Where the selection goes once the typed chord is written.
  enum class Then {
    NextBeat,     // Enter
    NextBar,      // Tab: the first beat of the next bar
    PreviousBar,  // Shift+Tab: the first beat of this bar, or of the one before
  };

  explicit CellEditor(QWidget& form);

  // Opens over `labelRect` (the cell label's place) with `text`; `selectAll`
  // for editing what the cell shows, else the caret after the typed text.
  void open(int cell, const QRect& labelRect, const QString& text, bool selectAll);
  void close();
  bool isOpen() const;
  int cell() const { return cell_; }
  // Shows why the text cannot be written; the editor stays open.
  void showProblem(const QString& why);

 Q_SIGNALS:
  void entered(int cell, const QString& text, kov::gui::CellEditor::Then then);
  void closed();

 private:
  void finish(bool focusChart);

  QWidget& form_;
  ChordLineEdit* edit_ = nullptr;
  QLabel* problem_ = nullptr;
  int cell_ = -1;
};

}  // namespace kov::gui
