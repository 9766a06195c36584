#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include "gui_support/click_label.h"
#include "gui_support/selector_list.h"

namespace kov::gui {

// The pause button. Its caption "∥" comes out slanted, like "//", in the
// Japanese faces, so the sign is painted as two upright strokes of the
// caption's height instead; any other caption is drawn as text.
class PauseButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

enum class Border { None, Single };

// Places a new child control of `form` with its name and rectangle.
template <typename W>
W* place(QWidget* form, const char* name, const QRect& rect) {
  auto* widget = new W(form);
  widget->setObjectName(QString::fromUtf8(name));
  widget->setGeometry(rect);
  return widget;
}

// A label with the window's text colours, an optional single border and the
// given alignment.
ClickLabel* placeLabel(QWidget* form, const QString& name, const QString& caption,
                       const QRect& rect, Border border,
                       Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

// A header: a bordered label with a centred caption.
ClickLabel* placeHeader(QWidget* form, const char* name, const QString& caption, const QRect& rect);

// A list box with the given rows; each row is as high as the window's 9 pt
// font, so the lists hold exactly the rows they were drawn for.
SelectorList* placeList(QWidget* form, const char* name, const QRect& rect,
                        const QStringList& items);

}  // namespace kov::gui
