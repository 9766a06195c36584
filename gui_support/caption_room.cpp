#include "gui_support/caption_room.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace kov::gui {

void giveRoom(QWidget* widget, const QString& text, int extra) {
  widget->setMinimumWidth(QFontMetrics(widget->font()).horizontalAdvance(text) + extra);
}

void giveRoom(QLabel* label) {
  giveRoom(label, label->text(), 2);
}

void giveRoom(QPushButton* button) {
  const QStyle* style = button->style();
  giveRoom(button, button->text(),
           2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) + 2);
}

}  // namespace kov::gui
