#include "main_window/cell_editor.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <string>

#include "charts/chord_name.h"
#include "gui_support/fonts.h"

namespace kov::gui {

// The line edit of the cell editor: Enter and Escape are its own, so they
// never reach the window's keys behind it.
class ChordLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

 Q_SIGNALS:
  void enterPressed();
  // Tab (`forward`) or Shift+Tab; the focus stays until the text is written.
  void tabPressed(bool forward);
  void cancelled();
  // The focus went to another control of the window.
  void leftBehind();

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Q_EMIT enterPressed();
        return;
      case Qt::Key_Escape:
        Q_EMIT cancelled();
        return;
      default:
        QLineEdit::keyPressEvent(event);
    }
  }
  // Tab would move the focus on and lose the typed name with it.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
      if (plain && key->key() == Qt::Key_Backtab) {
        Q_EMIT tabPressed(false);
        return true;
      }
      if (plain && key->key() == Qt::Key_Tab) {
        Q_EMIT tabPressed((key->modifiers() & Qt::ShiftModifier) == 0);
        return true;
      }
    }
    return QLineEdit::event(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    // Another window or a pop-up taking the focus for a moment is no
    // decision of the user's; a click elsewhere in the window is.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason &&
        isVisible()) {
      Q_EMIT leftBehind();
    }
  }
};

namespace {

int wrap(int p) {
  return ((p % 12) + 12) % 12;
}

// A stored pitch (pitch class + 1) for a name read as `p` in the notation.
uint8_t storedPitch(uint8_t parsed, bool roman, const harmony::Notation& n) {
  if (parsed == 0) return 0;
  int p = parsed - 1;
  if (!roman) {
    p -= harmony::writtenInterval(n.view);
    if (n.relative) p -= n.key;
  }
  return static_cast<uint8_t>(wrap(p) + 1);
}

std::optional<charts::ParsedChord> parse(const QString& text) {
  const std::string bytes = text.toStdString();
  return charts::parseChordName(bytes);
}

}  // namespace

TypedChord readTypedChord(const QString& typed, const harmony::Notation& notation) {
  TypedChord result;
  const QString text = typed.trimmed();
  if (text.isEmpty()) {
    result.kind = TypedChord::Kind::Empty;
    return result;
  }
  const std::optional<charts::ParsedChord> parsed = parse(text);
  if (!parsed) {
    // The longest start that reads as a chord tells where reading stopped.
    qsizetype readable = 0;
    for (qsizetype n = text.size() - 1; n > 0 && readable == 0; --n) {
      if (parse(text.left(n))) readable = n;
    }
    result.reason =
        readable == 0
            ? CellEditor::tr("「%1」はルート音で始まっていません(C、F#、Bb、Ⅳ、bVII など)")
                  .arg(text)
            : CellEditor::tr("「%1」のあとの「%2」が読めません")
                  .arg(text.left(readable), text.mid(readable));
    return result;
  }
  if (parsed->roman && !notation.relative) {
    result.reason =
        CellEditor::tr("ローマ数字のコードは「ルート音を相対音程で指定」の曲でだけ書けます");
    return result;
  }
  result.kind = TypedChord::Kind::Chord;
  result.cell = parsed->cell;
  result.cell.root = storedPitch(parsed->cell.root, parsed->roman, notation);
  result.cell.bass = storedPitch(parsed->cell.bass, parsed->roman, notation);
  result.dropped = QString::fromStdString(parsed->approximation);
  return result;
}

CellEditor::CellEditor(QWidget& form) : QObject(&form), form_(form) {
  edit_ = new ChordLineEdit(&form);
  edit_->setObjectName(QStringLiteral("Tx_cell"));
  edit_->setFont(pGothicFont(11.25));
  edit_->setMaxLength(40);
  edit_->hide();
  problem_ = new QLabel(&form);
  problem_->setObjectName(QStringLiteral("Lbl_cellproblem"));
  problem_->setFont(gothicFont(9));
  problem_->setAutoFillBackground(true);
  problem_->setFrameShape(QFrame::Box);
  QPalette palette = problem_->palette();
  palette.setColor(QPalette::Window, QColor(255, 255, 225));
  palette.setColor(QPalette::WindowText, QColor(176, 0, 0));
  problem_->setPalette(palette);
  problem_->hide();

  connect(edit_, &ChordLineEdit::enterPressed, this,
          [this] { Q_EMIT entered(cell_, edit_->text(), Then::NextBeat); });
  connect(edit_, &ChordLineEdit::tabPressed, this, [this](bool forward) {
    Q_EMIT entered(cell_, edit_->text(), forward ? Then::NextBar : Then::PreviousBar);
  });
  connect(edit_, &ChordLineEdit::cancelled, this, &CellEditor::close);
  connect(edit_, &ChordLineEdit::leftBehind, this, [this] { finish(false); });
  connect(edit_, &QLineEdit::textEdited, problem_, &QLabel::hide);
}

void CellEditor::open(int cell, const QRect& labelRect, const QString& text, bool selectAll) {
  cell_ = cell;
  edit_->setGeometry(labelRect.adjusted(-2, -2, 2, 3));
  edit_->setText(text);
  if (selectAll) {
    edit_->selectAll();
  } else {
    edit_->setCursorPosition(static_cast<int>(text.size()));
  }
  problem_->hide();
  edit_->show();
  edit_->raise();
  edit_->setFocus(Qt::OtherFocusReason);
}

void CellEditor::close() {
  finish(true);
}

void CellEditor::finish(bool focusChart) {
  if (!edit_->isVisible()) return;
  problem_->hide();
  edit_->hide();
  cell_ = -1;
  // After Enter or Escape the keys go back to the chart; a control clicked
  // meanwhile keeps the focus it took.
  if (focusChart) form_.setFocus(Qt::OtherFocusReason);
  Q_EMIT closed();
}

bool CellEditor::isOpen() const {
  return edit_->isVisible();
}

void CellEditor::showProblem(const QString& why) {
  problem_->setText(QStringLiteral(" ") + why + QStringLiteral(" "));
  problem_->adjustSize();
  const QRect at = edit_->geometry();
  const int left = std::clamp(at.left(), 0, std::max(0, form_.width() - problem_->width()));
  // Under the editor, or over it on the last row of the page.
  const int top = at.bottom() + 1 + problem_->height() <= form_.height()
                      ? at.bottom() + 1
                      : at.top() - problem_->height();
  problem_->move(left, top);
  problem_->show();
  problem_->raise();
}

}  // namespace kov::gui

#include "cell_editor.moc"
