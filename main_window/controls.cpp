#include "main_window/controls.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

#include "gui_support/fonts.h"

namespace kov::gui {
namespace {

// Labels and fields use the system's window colours: the base (white) and
// text colours of lists and edit boxes, not the grey of the form.
void useWindowColours(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Base));
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::WindowText, palette.color(group, QPalette::Text));
  }
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace

void PauseButton::paintEvent(QPaintEvent* event) {
  if (text() != QStringLiteral("∥")) {
    QPushButton::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);

  // As tall as the face's capital letters, the strokes a third of that apart.
  const QFontMetrics metrics(font());
  const int height = metrics.capHeight();
  const int gap = std::max(2, height / 3);
  const int weight = std::max(1, metrics.lineWidth());
  const int top = (this->height() - height) / 2;
  const int left = (width() - gap - weight) / 2;
  const QColor ink =
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
  painter.fillRect(left, top, weight, height, ink);
  painter.fillRect(left + gap, top, weight, height, ink);
}

ClickLabel* placeLabel(QWidget* form, const QString& name, const QString& caption,
                       const QRect& rect, Border border, Qt::Alignment alignment) {
  auto* label = new ClickLabel(form);
  label->setObjectName(name);
  label->setGeometry(rect);
  label->setText(caption);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment);
  label->setFont(gothicFont(9));
  useWindowColours(label);
  if (border == Border::Single) {
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
  }
  return label;
}

ClickLabel* placeHeader(QWidget* form, const char* name, const QString& caption,
                        const QRect& rect) {
  return placeLabel(form, QString::fromUtf8(name), caption, rect, Border::Single, Qt::AlignCenter);
}

SelectorList* placeList(QWidget* form, const char* name, const QRect& rect,
                        const QStringList& items) {
  auto* list = place<SelectorList>(form, name, rect);
  list->setItems(items);
  return list;
}

}  // namespace kov::gui
