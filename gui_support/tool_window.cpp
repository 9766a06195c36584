#include "gui_support/tool_window.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QObject>
#include <QShortcut>
#include <QWidget>

namespace kov::gui {
namespace {

class ReturnKeysOnHide final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      auto* tool = static_cast<QWidget*>(watched);
      QWidget* owner = tool->parentWidget() != nullptr ? tool->parentWidget()->window() : nullptr;
      // Only when the keys were with it (or are with no window of ours now),
      // so that one hidden while the user is elsewhere pulls nothing up.
      QWidget* active = QApplication::activeWindow();
      if (owner != nullptr && owner->isVisible() && (active == nullptr || active == tool)) {
        owner->activateWindow();
      }
    }
    return false;
  }
};

}  // namespace

void makeToolWindow(QWidget* tool) {
  new QShortcut(QKeySequence(Qt::Key_Escape), tool, tool, &QWidget::close);
  tool->installEventFilter(new ReturnKeysOnHide(tool));
}

}  // namespace kov::gui
