#include "pattern_editor/editor_controls.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace kov::gui {

void ControlLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) leftPressed_ = true;
  Q_EMIT pressed(event->button());
}

void ControlLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = event->button() == Qt::LeftButton && leftPressed_ &&
                     rect().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton) leftPressed_ = false;
  Q_EMIT released(event->button());
  if (click) Q_EMIT clicked();
}

void ControlLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    leftPressed_ = false;
    Q_EMIT doubleClicked();
  } else {
    // Only the left button double-clicks; any other second press is a press.
    Q_EMIT pressed(event->button());
  }
}

void SidewaysButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);

  painter.translate(rect().center() + QPointF(0.5, 0.5));
  painter.rotate(-90);
  const QRect turned(-height() / 2, -width() / 2, height(), width());
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(turned, Qt::AlignCenter, caption);
}

TypedLengthValidator::TypedLengthValidator(QLineEdit& edit, int maxLength)
    : QValidator(&edit), maxLength_(maxLength), shownLength_(edit.text().size()) {
  // textChanged comes after the validation of a change, so the length kept
  // here is the one before it.
  connect(&edit, &QLineEdit::textChanged, this,
          [this](const QString& text) { shownLength_ = text.size(); });
}

QValidator::State TypedLengthValidator::validate(QString& input, int&) const {
  if (input.size() <= maxLength_ || input.size() <= shownLength_) return Acceptable;
  return Invalid;
}

}  // namespace kov::gui
