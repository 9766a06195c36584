// The main window's keyboard: the shortcuts and the selected chart cell.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>

#include "harmony/chord_symbol.h"
#include "main_window/cell_cursor.h"
#include "main_window/cell_editor.h"
#include "main_window/chart_view.h"
#include "main_window/controls.h"
#include "main_window/entry_panel.h"
#include "main_window/f_main.h"
#include "main_window/practice.h"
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
  // Out of a list (or off a button) and back to the chart.
  keys_->bind(QKeySequence(Qt::Key_Escape), [this] { focusChart(); });

  // The title box keeps its own keys; Enter and Escape end the typing.
  QLineEdit* title = settings_->titleBox();
  title->installEventFilter(this);
  // A click on the bar numbers or on the big chord band asks for the chart.
  for (int k = 0; k < ChartView::kStripRows; ++k) {
    connect(chart_->strip(k), &ClickLabel::pressed, this, &FMain::focusChart);
  }
  if (QWidget* band = findChild<QWidget*>(QStringLiteral("Shape1"))) band->installEventFilter(this);

  cursor_ = new CellCursor(*this, *chart_);
  connect(cursor_, &CellCursor::pageWanted, this, &FMain::ShowPage);
  connect(cursor_, &CellCursor::emptyWanted, this, [this](int cell) {
    // As a click on a cell showing the entry chord: only the root goes.
    song_.chart.cells[static_cast<size_t>(cell)].root = 0;
    redrawCurrentPage();
    songChanged(tr("コードの削除"));
  });

  editor_ = new CellEditor(*this);
  connect(cursor_, &CellCursor::editWanted, this, [this](int cell, const QString& typed) {
    const int page = cell / ChartView::kCellsPerPage;
    if (page != currentPage()) ShowPage(page);
    ClickLabel* label = chart_->cell(cell % ChartView::kCellsPerPage);
    // Enter or F2 edit what the cell shows; a typed letter starts afresh.
    const bool editShown = typed.isEmpty();
    approximationShown_.clear();
    editor_->open(cell, label->geometry(), editShown ? label->text() : typed, editShown);
  });
  connect(editor_, &CellEditor::entered, this, &FMain::writeTypedChord);
}

void FMain::focusChart() {
  setFocus(Qt::OtherFocusReason);
}

bool FMain::chartHasKeys() const {
  return focusWidget() == this;
}

bool FMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == settings_->titleBox() && event->type() == QEvent::KeyPress) {
    // Taken here, so that the Enter does not go on to open the cell editor.
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Escape:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        focusChart();
        return true;
      default:
        break;
    }
  }
  if (watched->objectName() == QLatin1String("Shape1") &&
      event->type() == QEvent::MouseButtonPress) {
    focusChart();
  }
  return QWidget::eventFilter(watched, event);
}

void FMain::onPageShown(int page) {
  if (cursor_) cursor_->pageShown(page);
  if (practice_) practice_->pageShown();
  if (editor_ && editor_->isOpen() && editor_->cell() / ChartView::kCellsPerPage != page) {
    editor_->close();
  }
}

void FMain::writeTypedChord(int cell, const QString& text, CellEditor::Then then) {
  const TypedChord typed = readTypedChord(text, notation());
  harmony::ChordCell& target = song_.chart.cells[static_cast<size_t>(cell)];
  switch (typed.kind) {
    case TypedChord::Kind::Unreadable:
      editor_->showProblem(typed.reason);
      return;
    case TypedChord::Kind::Empty:
      // As Delete: only the root goes.
      target.root = 0;
      editor_->close();
      redrawCurrentPage();
      songChanged(tr("コードの削除"));
      return;
    case TypedChord::Kind::Chord:
      break;
  }
  if (!typed.dropped.isEmpty() && approximationShown_ != text) {
    approximationShown_ = text;
    editor_->showProblem(
        tr("%1 は %2 として書きます(%3 はこの表に書けません)。よければもう一度 Enter")
            .arg(text.trimmed(),
                 QString::fromStdString(harmony::ChordSymbol(typed.cell, notation())),
                 typed.dropped));
    return;
  }
  approximationShown_.clear();
  // The entry lists take the chord, so the next click writes it again; the
  // cell is then written from them as a click writes it.
  const std::array<uint8_t, 8> bytes = typed.cell.bytes();
  for (int f = 0; f < EntryPanel::kFields; ++f) {
    const int row = f == EntryPanel::Root ? bytes[0] - 1 : bytes[static_cast<size_t>(f)];
    entry_->list(static_cast<EntryPanel::Field>(f))->selectRow(row);
  }
  StoreEntryChord(cell);
  editor_->close();
  redrawCurrentPage();
  songChanged(tr("コードの入力"));
  // On to the next beat (or bar), ready for the next chord.
  const int bar = cell - cell % 4;
  switch (then) {
    case CellEditor::Then::NextBeat:
      cursor_->select(cell + 1);
      break;
    case CellEditor::Then::NextBar:
      cursor_->select(std::min(bar + 4, song::kCells - 4));
      break;
    case CellEditor::Then::PreviousBar:
      cursor_->select(cell == bar ? std::max(bar - 4, 0) : bar);
      break;
  }
  if (cursor_->cell() / ChartView::kCellsPerPage != currentPage()) {
    ShowPage(cursor_->cell() / ChartView::kCellsPerPage);
  }
}

}  // namespace kov::gui
