#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QStringList>

namespace kov::gui {

// A label used as a field or as a button. Labels react to the release of a
// mouse button and need to know which one: `released` comes with every
// release after a press on the label (the label keeps the mouse from the
// press on), with the screen position of the release (where a pop-up menu
// opens), `clicked` only for a left release over the label.
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickLabel(QWidget* parent = nullptr);

  // The text tag a few toggles keep their state in ("0" or "1").
  QString tag() const { return tag_; }
  void setTag(const QString& tag) { tag_ = tag; }

  // Text and background colours of labels that carry their own.
  void setColours(const QColor& text, const QColor& background);

 Q_SIGNALS:
  void released(Qt::MouseButton button, const QPoint& globalPos);
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString tag_;
};

// A single-choice list box. `chosen` fires whenever a row becomes the
// selected one, by the user or by the program, as both count as the user's
// choice; a cleared list fires nothing. The selection cannot be taken away
// by the user once a row is chosen.
class SelectorList : public QListWidget {
  Q_OBJECT
 public:
  explicit SelectorList(QWidget* parent = nullptr);

  // Index of the selected row, -1 if none.
  int selectedRow() const;
  void selectRow(int row);
  // Replaces the rows; the selection is gone afterwards.
  void setItems(const QStringList& items);
  void addRow(const QString& text, int data = 0);
  int rowData(int row) const;

 Q_SIGNALS:
  void chosen(int row);

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(
      const QModelIndex& index, const QEvent* event = nullptr) const override;
  void mousePressEvent(QMouseEvent* event) override;
};

// A button whose caption is drawn turned a quarter to the left, as a
// vertical-writing face draws full-width signs laid on a horizontal line.
class SidewaysCaptionButton : public QPushButton {
  Q_OBJECT
 public:
  explicit SidewaysCaptionButton(QWidget* parent = nullptr);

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

// The row height of the window's lists, in pixels.
inline constexpr int kListRowHeight = 12;

}  // namespace kov::gui
