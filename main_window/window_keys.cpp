#include "main_window/window_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QWidget>

namespace kov::gui {

WindowKeys::WindowKeys(QWidget& form) : QObject(&form), form_(form) {
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
  follow(QApplication::focusWidget());
}

void WindowKeys::bind(const QKeySequence& keys, std::function<void()> run) {
  auto* shortcut = new QShortcut(keys, &form_);
  shortcut->setContext(Qt::WindowShortcut);
  shortcut->setAutoRepeat(false);
  shortcut->setEnabled(enabled_);
  connect(shortcut, &QShortcut::activated, this, std::move(run));
  shortcuts_.push_back(shortcut);
}

bool WindowKeys::isTextField(const QWidget* widget) {
  if (widget == nullptr) return false;
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
  return qobject_cast<const QLineEdit*>(widget) != nullptr ||
         qobject_cast<const QTextEdit*>(widget) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

void WindowKeys::follow(const QWidget* focus) {
  const bool enabled = !isTextField(focus);
  if (enabled == enabled_) return;
  enabled_ = enabled;
  for (QShortcut* shortcut : shortcuts_) shortcut->setEnabled(enabled);
}

}  // namespace kov::gui
