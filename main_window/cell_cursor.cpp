#include "main_window/cell_cursor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "main_window/chart_view.h"
#include "main_window/controls.h"
#include "song/song.h"

namespace kov::gui {
namespace {

// A frame drawn around the selected cell label; the mouse passes through it.
class CellFrame : public QWidget {
 public:
  explicit CellFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Sel_cell"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QPen(QColor(0, 80, 200), 2));
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
};

}  // namespace

CellCursor::CellCursor(QWidget& form, ChartView& chart)
    : QObject(&form), form_(form), chart_(chart), frame_(new CellFrame(&form)) {
  form_.installEventFilter(this);
  connect(&chart_, &ChartView::cellReleased, this, [this](int index, Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    // The keys now go to the chart, not to a list clicked before.
    form_.setFocus(Qt::MouseFocusReason);
    select(chart_.page() * ChartView::kCellsPerPage + index);
  });
  // The frame says where typed keys go, so it shows only while they go there.
  connect(qApp, &QApplication::focusChanged, this, [this] { placeFrame(); });
}

void CellCursor::select(int cell) {
  cell_ = std::clamp(cell, 0, song::kCells - 1);
  placeFrame();
  Q_EMIT selected(cell_);
}

void CellCursor::pageShown(int) {
  placeFrame();
}

void CellCursor::placeFrame() {
  if (cell_ < 0 || cell_ / ChartView::kCellsPerPage != chart_.page() ||
      form_.focusWidget() != &form_) {
    frame_->hide();
    return;
  }
  const QRect label = chart_.cell(cell_ % ChartView::kCellsPerPage)->geometry();
  frame_->setGeometry(label.adjusted(-3, -1, 3, 1));
  frame_->raise();
  frame_->show();
}

bool CellCursor::usable() const {
  return chart_.cell(0)->isEnabled();
}

void CellCursor::move(int to) {
  select(to);
  const int page = cell_ / ChartView::kCellsPerPage;
  if (page != chart_.page()) Q_EMIT pageWanted(page);
}

bool CellCursor::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &form_ || event->type() != QEvent::KeyPress || !usable()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods =
      key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // With nothing selected, the first key picks the first cell of the page.
  const int at = cell_ >= 0 ? cell_ : chart_.page() * ChartView::kCellsPerPage;
  const int bar = at - at % 4;
  switch (key->key()) {
    case Qt::Key_Up:
      move(cell_ >= 0 ? at - 1 : at);
      return true;
    case Qt::Key_Down:
      move(cell_ >= 0 ? at + 1 : at);
      return true;
    case Qt::Key_Left:
      move(cell_ >= 0 && at >= 4 ? at - 4 : at);
      return true;
    case Qt::Key_Right:
      move(cell_ >= 0 && at + 4 < song::kCells ? at + 4 : at);
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Shift+Tab comes as Backtab; a Tab sent with Shift counts the same.
      if (key->key() == Qt::Key_Backtab || mods == Qt::ShiftModifier) {
        move(cell_ >= 0 ? (at == bar ? std::max(bar - 4, 0) : bar) : at);
      } else if (mods == Qt::NoModifier) {
        move(cell_ >= 0 ? std::min(bar + 4, song::kCells - 4) : at);
      } else {
        break;
      }
      return true;
    case Qt::Key_Delete:
      if (cell_ >= 0) Q_EMIT emptyWanted(cell_);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
      if (cell_ >= 0) Q_EMIT editWanted(cell_, QString());
      return true;
    default:
      break;
  }
  // Text typed on a selected cell opens its editor with that text.
  const QString text = key->text();
  if (cell_ >= 0 && (mods & (Qt::ControlModifier | Qt::AltModifier)) == 0 && !text.isEmpty() &&
      text.at(0).isPrint() && !text.at(0).isSpace()) {
    Q_EMIT editWanted(cell_, text);
    return true;
  }
  return false;
}

}  // namespace kov::gui
