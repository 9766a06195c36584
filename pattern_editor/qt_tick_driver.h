#pragma once

#include <QObject>
#include <QTimer>

#include "platform/clock.h"
#include "playback/tick_loop.h"

namespace kov::gui {

// Drives a TickLoop from the window's own event loop: a precise single-shot
// timer wakes at the first millisecond a tick can be due, the loop is polled
// and the timer armed again. Between wakes every window event runs as usual,
// so clicks during the loop are ordinary handlers. Nothing blocks longer than
// the last fraction of a millisecond.
class QtTickDriver final : public QObject {
  Q_OBJECT

 public:
  QtTickDriver(playback::TickLoop& loop, platform::Clock& clock, QObject* parent = nullptr);

  // Begins driving a loop that is running already.
  void start();
  // Cancels the wake; the loop's own state is left to its owner.
  void stop();
  bool active() const { return timer_.isActive(); }

  // One wake of the timer: polls when the next tick can be due, then arms
  // again while the loop runs. Tests call it after moving a virtual clock.
  void runPass();

 private:
  void arm();

  playback::TickLoop& loop_;
  platform::Clock& clock_;
  QTimer timer_;
};

}  // namespace kov::gui
