#include "gui_support/click_label.h"

#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace kov::gui {

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {}

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void ClickLabel::setColours(const QColor& text, const QColor& background) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Active, QPalette::WindowText, text);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, text);
  if (readableWhenDisabled_) palette.setColor(QPalette::Disabled, QPalette::WindowText, text);
  palette.setColor(QPalette::Window, background);
  setPalette(palette);
  setAutoFillBackground(true);
}

void ClickLabel::setReadableWhenDisabled(bool readable) {
  readableWhenDisabled_ = readable;
  QPalette palette = this->palette();
  palette.setColor(QPalette::Disabled, QPalette::WindowText,
                   readable ? palette.color(QPalette::Active, QPalette::WindowText)
                            : QPalette().color(QPalette::Disabled, QPalette::WindowText));
  setPalette(palette);
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  releaseEndsDoubleClick_ = false;
  event->accept();
  Q_EMIT pressed(event->button());
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  const Qt::MouseButton button = event->button();
  const bool click = button == Qt::LeftButton && !releaseEndsDoubleClick_ &&
                     rect().contains(event->position().toPoint());
  if (button == Qt::LeftButton) releaseEndsDoubleClick_ = false;
  releaseModifiers_ = event->modifiers();
  event->accept();
  Q_EMIT released(button, event->globalPosition().toPoint());
  if (click) Q_EMIT clicked();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only the left button double-clicks; any other second press is a press.
  if (reportsDoubleClicks_ && event->button() == Qt::LeftButton) {
    releaseEndsDoubleClick_ = true;
    event->accept();
    Q_EMIT doubleClicked();
    return;
  }
  mousePressEvent(event);
}

SidewaysButton::SidewaysButton(QWidget* parent) : QPushButton(parent) {}

SidewaysButton::SidewaysButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void SidewaysButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);

  // Turned about the true middle of the button, not its pixel left of it.
  painter.translate(rect().center() + QPointF(0.5, 0.5));
  painter.rotate(-90);
  const QRect turned(-height() / 2, -width() / 2, height(), width());
  painter.setFont(font());
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(turned, Qt::AlignCenter, caption);
}

}  // namespace kov::gui
