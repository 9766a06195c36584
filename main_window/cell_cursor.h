#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace kov::gui {

class ChartView;

// The selected chart cell, for the keyboard: a left click on a cell selects
// it (as it writes it), the arrow keys move the selection a beat up or down
// and a bar left or right, Tab and Shift+Tab to the first beat of the next or
// this (or the previous) bar, across pages. A frame marks the selected cell
// while its page is shown and the chart has the keys. The keys act when the window itself has the
// focus, which a click on a cell gives it; a list keeps its own arrow keys.
class CellCursor : public QObject {
  Q_OBJECT
 public:
  CellCursor(QWidget& form, ChartView& chart);

  // The selected chart cell 0..287, or -1.
  int cell() const { return cell_; }
  void select(int cell);
  // After the chart has drawn `page`: the frame shows or hides.
  void pageShown(int page);

 Q_SIGNALS:
  // The selection moved to a cell of another page.
  void pageWanted(int page);
  // Delete on the selected cell.
  void emptyWanted(int cell);
  // Text typed on the selected cell, or Enter / F2 to edit what it shows
  // (`text` empty).
  void editWanted(int cell, const QString& text);
  // The selected cell is now `cell` (it may be the one it was).
  void selected(int cell);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The cells take no input during a performance.
  bool usable() const;
  void move(int to);
  void placeFrame();

  QWidget& form_;
  ChartView& chart_;
  QWidget* frame_ = nullptr;
  int cell_ = -1;
};

}  // namespace kov::gui
