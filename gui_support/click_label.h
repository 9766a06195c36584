#pragma once

#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QString>

namespace kov::gui {

// A label used as a field or as a button. Every press and release on it is
// reported with its button (the label keeps the mouse from the press on), a
// release also with its screen position (where a pop-up menu opens);
// `clicked` comes for a left release over the label.
//
// A left double-click counts as two clicks, unless the label reports double
// clicks: then the second press comes as `doubleClicked` only and the release
// after it is no click.
class ClickLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickLabel(QWidget* parent = nullptr);
  explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

  void setReportsDoubleClicks(bool reports) { reportsDoubleClicks_ = reports; }

  // The text tag a few toggles keep their state in ("0" or "1").
  QString tag() const { return tag_; }
  void setTag(const QString& tag) { tag_ = tag; }

  // Text and background colours of labels that carry their own. A disabled
  // label keeps its background and greys its text.
  void setColours(const QColor& text, const QColor& background);
  // Keeps the text colour while disabled: a label that is locked against
  // clicks but must stay readable.
  void setReadableWhenDisabled(bool readable);

  // Shift, Ctrl and Alt as they were at the last release on the label.
  Qt::KeyboardModifiers releaseModifiers() const { return releaseModifiers_; }

 Q_SIGNALS:
  void pressed(Qt::MouseButton button);
  void released(Qt::MouseButton button, const QPoint& globalPos);
  void clicked();
  void doubleClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QString tag_;
  bool reportsDoubleClicks_ = false;
  bool releaseEndsDoubleClick_ = false;
  bool readableWhenDisabled_ = false;
  Qt::KeyboardModifiers releaseModifiers_;
};

// A button whose caption is drawn turned a quarter to the left, as a
// vertical-writing face lays full-width signs on a horizontal line: "▼"
// points to the right.
class SidewaysButton : public QPushButton {
  Q_OBJECT

 public:
  explicit SidewaysButton(QWidget* parent = nullptr);
  explicit SidewaysButton(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kov::gui
