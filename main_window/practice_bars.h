#pragma once

#include <QObject>

class QWidget;

namespace kov::gui {

class CellCursor;
class ChartView;

// The bars chosen in the chart for a loop, and the loop, drawn over the
// chart page. Shift+click on a cell, Shift+arrow from the selected cell or
// a drag over the bar numbers chooses bars; a plain move of the selected
// cell lets them go. Neither is part of the song: undo does not see them and
// the song file does not keep them.
class PracticeBars : public QObject {
  Q_OBJECT
 public:
  PracticeBars(QWidget& form, ChartView& chart, CellCursor& cursor);

  // The bars chosen, 0-based and in order; -1 when none are.
  int selectedFirst() const;
  int selectedLast() const;
  bool hasSelection() const { return anchor_ >= 0; }
  // Bars from `anchor` to `end` (either order), as a Shift+move would.
  void selectBars(int anchor, int end);
  void clearSelection();

  int loopFirst() const { return loopFirst_; }
  int loopLast() const { return loopLast_; }
  bool hasLoop() const { return loopFirst_ >= 0; }
  void setLoop(int first, int last);
  void clearLoop();

  // After the chart has drawn another page.
  void pageShown();

 Q_SIGNALS:
  void selectionChanged();
  void loopChanged();
  // A Shift+arrow took the selected cell to another page.
  void pageWanted(int page);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onCellSelected(int cell);
  void onRowReleased(int row, Qt::MouseButton button, const QPoint& globalPos);
  void repaint();

  QWidget& form_;
  ChartView& chart_;
  CellCursor& cursor_;
  QWidget* overlay_ = nullptr;
  int anchor_ = -1;  // the bar a selection started from
  int end_ = -1;
  int previousCell_ = -1;  // of the cursor, before its last move
  int currentCell_ = -1;
  bool extending_ = false;  // the cursor moves because of a Shift+key
  int loopFirst_ = -1;
  int loopLast_ = -1;
};

}  // namespace kov::gui
