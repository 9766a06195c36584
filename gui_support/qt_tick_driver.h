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
  // The timeout the timer was last armed with, in ms; -1 when not armed.
  int armedMs() const { return timer_.isActive() ? timer_.interval() : -1; }
  // Wakes the timer up to `ms` (at most 2) ahead of the millisecond a tick
  // can be due and sleeps the rest precisely, so the tick lands on the
  // millisecond's start whatever fraction of a millisecond the last pass
  // took and however the event loop rounds its timeouts.
  void setLeadMs(uint32_t ms) { leadMs_ = ms > 2 ? 2 : ms; }

  // One wake of the timer: polls when the next tick can be due, then arms
  // again while the loop runs. Tests call it after moving a virtual clock.
  void runPass();

 private:
  void arm();

  playback::TickLoop& loop_;
  platform::Clock& clock_;
  QTimer timer_;
  uint32_t leadMs_ = 0;
};

}  // namespace kov::gui
