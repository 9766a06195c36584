#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace kov::gui {

// The playing and the editing face of the main window. Locking hides the
// chord entry panel and the file controls, greys the chart, the markers and
// the pattern list and lays the five big chord labels out as the chord
// strip; unlocking undoes exactly that and nothing more: a control it shows
// again keeps the enabled state the notation rules gave it, and the big
// labels keep their captions. While it plays the chart holds the keys (or
// the start button, when it had them), so Space and P reach the transport
// whatever was focused; afterwards the focus goes back to the control that
// had it before the lock, or to the chart when that one can no longer take
// it, so a key typed after a performance never lands in a text box that the
// lock happened to pass the focus to.
class ControlLock {
 public:
  // What locking does to a control; unlocking does the opposite.
  enum class Change { Hide, Disable, Enable };

  // Finds the controls by name; `form` must hold all of them.
  explicit ControlLock(QWidget& form);

  void lock();
  void unlock();

  // Top of big chord label `row` in the strip, and of row 0 when idle.
  static int stripTop(int row) { return 12 + 50 * row; }
  static constexpr int kIdleTop = 212;

 private:
  struct Control {
    QWidget* widget;
    Change change;
  };

  std::vector<Control> controls_;
  std::vector<QWidget*> strip_;
  QWidget* form_;
  QWidget* start_;
  QPointer<QWidget> focusBeforeLock_;
};

}  // namespace kov::gui
