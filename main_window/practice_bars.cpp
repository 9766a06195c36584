#include "main_window/practice_bars.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "main_window/cell_cursor.h"
#include "main_window/chart_view.h"
#include "main_window/controls.h"
#include "song/song.h"

namespace kov::gui {
namespace {

constexpr int kBarsPerPage = 24;
constexpr int kChartLeft = 32;
constexpr int kChartTop = 264;

// Where bar `b` of the page shown lies, in the overlay's coordinates.
QRect barRect(int b) {
  const int column = b % 4, row = b / 4;
  return QRect(36 + 232 * column - kChartLeft, 64 * row, 232, 65);
}

// Paints the chosen bars and the loop over the chart; the mouse goes
// through it to the cells.
class BarsOverlay final : public QWidget {
 public:
  BarsOverlay(QWidget* form, const PracticeBars& bars, const ChartView& chart)
      : QWidget(form), bars_(bars), chart_(chart) {
    setObjectName(QStringLiteral("Sel_bars"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(kChartLeft, kChartTop, 932, 6 * 64 + 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int first = chart_.page() * kBarsPerPage;
    for (int b = 0; b < kBarsPerPage; ++b) {
      const int bar = first + b;
      if (bars_.hasSelection() && bar >= bars_.selectedFirst() && bar <= bars_.selectedLast()) {
        painter.fillRect(barRect(b), QColor(0, 110, 220, 45));
      }
      if (bars_.hasLoop() && bar >= bars_.loopFirst() && bar <= bars_.loopLast()) {
        painter.setPen(QPen(QColor(220, 110, 0), 3));
        painter.drawRect(barRect(b).adjusted(2, 2, -2, -2));
      }
    }
  }

 private:
  const PracticeBars& bars_;
  const ChartView& chart_;
};

int barOf(int cell) {
  return cell / song::kBeatsPerBar;
}

}  // namespace

PracticeBars::PracticeBars(QWidget& form, ChartView& chart, CellCursor& cursor)
    : QObject(&form), form_(form), chart_(chart), cursor_(cursor) {
  overlay_ = new BarsOverlay(&form, *this, chart);
  overlay_->raise();
  overlay_->show();
  currentCell_ = cursor.cell();
  connect(&cursor, &CellCursor::selected, this, &PracticeBars::onCellSelected);
  // After the cursor has taken the clicked cell.
  connect(&chart, &ChartView::cellReleased, this,
          [this](int, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
            if (button != Qt::LeftButton) return;
            if (!(modifiers & Qt::ShiftModifier)) {
              clearSelection();
              return;
            }
            const int from = hasSelection()       ? anchor_
                             : previousCell_ >= 0 ? barOf(previousCell_)
                                                  : barOf(currentCell_);
            selectBars(from, barOf(currentCell_));
          });
  connect(&chart, &ChartView::rowReleased, this, &PracticeBars::onRowReleased);
  // Seen before the cursor's own filter, which moves the cell on any arrow.
  form.installEventFilter(this);
}

int PracticeBars::selectedFirst() const {
  return hasSelection() ? std::min(anchor_, end_) : -1;
}

int PracticeBars::selectedLast() const {
  return hasSelection() ? std::max(anchor_, end_) : -1;
}

void PracticeBars::selectBars(int anchor, int end) {
  anchor_ = std::clamp(anchor, 0, song::kBars - 1);
  end_ = std::clamp(end, 0, song::kBars - 1);
  repaint();
  Q_EMIT selectionChanged();
}

void PracticeBars::clearSelection() {
  if (!hasSelection()) return;
  anchor_ = end_ = -1;
  repaint();
  Q_EMIT selectionChanged();
}

void PracticeBars::setLoop(int first, int last) {
  loopFirst_ = std::clamp(std::min(first, last), 0, song::kBars - 1);
  loopLast_ = std::clamp(std::max(first, last), 0, song::kBars - 1);
  repaint();
  Q_EMIT loopChanged();
}

void PracticeBars::clearLoop() {
  if (!hasLoop()) return;
  loopFirst_ = loopLast_ = -1;
  repaint();
  Q_EMIT loopChanged();
}

void PracticeBars::pageShown() {
  repaint();
}

void PracticeBars::repaint() {
  overlay_->raise();
  overlay_->update();
}

void PracticeBars::onCellSelected(int cell) {
  previousCell_ = currentCell_;
  currentCell_ = cell;
}

void PracticeBars::onRowReleased(int row, Qt::MouseButton button, const QPoint& globalPos) {
  if (button != Qt::LeftButton) return;
  // The release comes to the row label the drag began on.
  int over = -1;
  for (int r = 0; r < ChartView::kRowsPerPage; ++r) {
    const QWidget* label = form_.findChild<QWidget*>(QStringLiteral("Lbl_sho_%1").arg(r));
    if (label != nullptr && label->rect().contains(label->mapFromGlobal(globalPos))) over = r;
  }
  if (over < 0 || over == row) return;
  const int first = chart_.page() * kBarsPerPage;
  if (over > row) {
    selectBars(first + 4 * row, first + 4 * over + 3);
  } else {
    selectBars(first + 4 * row + 3, first + 4 * over);
  }
}

bool PracticeBars::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &form_ || event->type() != QEvent::KeyPress || !chart_.cell(0)->isEnabled()) {
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods =
      key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  int by = 0;
  switch (key->key()) {
    case Qt::Key_Up:
      by = -1;
      break;
    case Qt::Key_Down:
      by = 1;
      break;
    case Qt::Key_Left:
      by = -song::kBeatsPerBar;
      break;
    case Qt::Key_Right:
      by = song::kBeatsPerBar;
      break;
    default:
      return false;
  }
  // A plain move lets the chosen bars go; the cursor then moves as ever.
  if (mods != Qt::ShiftModifier) {
    clearSelection();
    return false;
  }
  const int at = cursor_.cell();
  if (at < 0) return false;
  const int to = std::clamp(at + by, 0, song::kCells - 1);
  const int from = hasSelection() ? anchor_ : barOf(at);
  cursor_.select(to);
  selectBars(from, barOf(to));
  if (to / ChartView::kCellsPerPage != chart_.page())
    Q_EMIT pageWanted(to / ChartView::kCellsPerPage);
  return true;
}

}  // namespace kov::gui
