#pragma once

#include <QKeySequence>
#include <QObject>
#include <functional>
#include <vector>

class QShortcut;
class QWidget;

namespace kov::gui {

// The window's keyboard shortcuts. They never fire while a text field has
// the focus: the keys are then the field's own (a letter, Space, its own
// Ctrl+Z), so every shortcut is switched off as long as one holds it.
class WindowKeys : public QObject {
  Q_OBJECT
 public:
  explicit WindowKeys(QWidget& form);

  // `run` is called when `keys` are pressed in the window.
  void bind(const QKeySequence& keys, std::function<void()> run);

  // A control that takes typed text.
  static bool isTextField(const QWidget* widget);

 private:
  void follow(const QWidget* focus);

  QWidget& form_;
  std::vector<QShortcut*> shortcuts_;
  bool enabled_ = true;
};

}  // namespace kov::gui
