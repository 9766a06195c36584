// The main window's keyboard: the shortcuts and the selected chart cell.
#include <QPushButton>

#include "main_window/cell_cursor.h"
#include "main_window/chart_view.h"
#include "main_window/controls.h"
#include "main_window/f_main.h"
#include "main_window/settings_panel.h"
#include "main_window/song_history.h"
#include "main_window/transport_panel.h"
#include "main_window/window_keys.h"

namespace kov::gui {
namespace {

// A key does what a click on the button does, and nothing while the button
// is hidden or greyed (the locked window of a performance).
void pressButton(QPushButton* button) {
  if (button->isVisible() && button->isEnabled()) button->click();
}

}  // namespace

void FMain::bindKeys() {
  keys_ = new WindowKeys(*this);
  keys_->bind(QKeySequence(Qt::Key_Space), [this] { pressButton(transport_->startButton()); });
  keys_->bind(QKeySequence(Qt::Key_P), [this] { pressButton(transport_->pauseButton()); });
  keys_->bind(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { pressButton(settings_->readButton()); });
  keys_->bind(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { pressButton(settings_->saveButton()); });
  const auto turnPage = [this](int by) {
    // The page tabs are greyed with the cells while a performance plays.
    const int page = currentPage() + by;
    if (chart_->cell(0)->isEnabled() && page >= 0 && page < ChartView::kPages) ShowPage(page);
  };
  keys_->bind(QKeySequence(Qt::Key_PageUp), [turnPage] { turnPage(-1); });
  keys_->bind(QKeySequence(Qt::Key_PageDown), [turnPage] { turnPage(1); });
  keys_->bind(QKeySequence::Undo, [this] { history_->undo(); });
  keys_->bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { history_->redo(); });
  keys_->bind(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { history_->redo(); });

  cursor_ = new CellCursor(*this, *chart_);
  connect(cursor_, &CellCursor::pageWanted, this, &FMain::ShowPage);
  connect(cursor_, &CellCursor::emptyWanted, this, [this](int cell) {
    // As a click on a cell showing the entry chord: only the root goes.
    song_.chart.cells[static_cast<size_t>(cell)].root = 0;
    redrawCurrentPage();
    history_->record(tr("コードの削除"));
  });
}

}  // namespace kov::gui
