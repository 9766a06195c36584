#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace kov::gui {

// Room for a control's whole caption, its "&" too, which a layout would not
// count: the caption's width plus `extra` pixels of the control's own.
void giveRoom(QWidget* widget, const QString& text, int extra);
void giveRoom(QLabel* label);
void giveRoom(QPushButton* button);

}  // namespace kov::gui
