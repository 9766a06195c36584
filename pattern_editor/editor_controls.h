#pragma once

#include <QLabel>
#include <QPushButton>
#include <QValidator>

class QLineEdit;

namespace kov::gui {

// A label that acts as a control: a click is a left press and release on
// it; presses and releases report their button. The press that a double-click
// replaces comes as doubleClicked only, and the release after it is no click.
class ControlLabel final : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 Q_SIGNALS:
  void clicked();
  void pressed(Qt::MouseButton button);
  void released(Qt::MouseButton button);
  void doubleClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool leftPressed_ = false;
};

// A button whose caption is drawn turned a quarter left, as a vertical-writing
// face lays a glyph on its side: "▼" points to the right.
class SidewaysButton final : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Limits what the user types to `maxLength` characters while leaving a longer
// text set by the program (a name read from the bank file) whole: such a text
// may be shortened but not lengthened.
class TypedLengthValidator final : public QValidator {
  Q_OBJECT

 public:
  TypedLengthValidator(QLineEdit& edit, int maxLength);
  State validate(QString& input, int& pos) const override;

 private:
  int maxLength_;
  qsizetype shownLength_ = 0;  // length of the text before the change validated
};

}  // namespace kov::gui
