#pragma once

#include <QObject>
#include <QPoint>
#include <array>
#include <cstdint>

#include "harmony/note_names.h"
#include "main_window/bar_shading.h"
#include "song/song.h"

class QWidget;

namespace kov::gui {

class ClickLabel;

// The lower part of the main window: the pale band with the big chord labels,
// the page tabs, the bar-number labels of the six rows, the 96 cell labels of
// one page and the grid lines.
class ChartView : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPages = 3;
  static constexpr int kRowsPerPage = 6;
  static constexpr int kCellsPerPage = 96;
  static constexpr int kStripRows = 5;

  explicit ChartView(QWidget* form);

  // Selects and redraws a page from the chart; there is no cache of symbols.
  void showPage(int page, const song::ChordChart& chart, const harmony::Notation& notation,
                const BarShading& shading);
  int page() const { return page_; }

  ClickLabel* cell(int i) const { return cells_[i]; }
  // Row k of the chord strip; row 0 shows the entry chord when idle.
  ClickLabel* strip(int k) const { return strip_[k]; }

  // Background of cell label i (0..95) as 0xRRGGBB; its text keeps the
  // window's colour. A performance lights the cell it plays.
  void setCellBackground(int i, uint32_t rgb);

 Q_SIGNALS:
  void tabClicked(int page);
  // `modifiers`: Shift, Ctrl and Alt at the release; Ctrl selects the cell
  // without writing it.
  void cellReleased(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void rowReleased(int row, Qt::MouseButton button, const QPoint& globalPos);

 private:
  int page_ = 0;
  std::array<ClickLabel*, kPages> tabs_{};
  std::array<ClickLabel*, kRowsPerPage> rows_{};
  std::array<ClickLabel*, kCellsPerPage> cells_{};
  std::array<ClickLabel*, kStripRows> strip_{};
};

}  // namespace kov::gui
