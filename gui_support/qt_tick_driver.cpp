#include "gui_support/qt_tick_driver.h"

#include <limits>

namespace kov::gui {

QtTickDriver::QtTickDriver(playback::TickLoop& loop, platform::Clock& clock, QObject* parent)
    : QObject(parent), loop_(loop), clock_(clock) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &QtTickDriver::runPass);
}

void QtTickDriver::start() {
  arm();
}

void QtTickDriver::stop() {
  timer_.stop();
}

void QtTickDriver::runPass() {
  if (!loop_.running()) {
    timer_.stop();
    return;
  }
  // The timer and the clock count milliseconds from different origins, so the
  // wake may come a fraction early; that fraction is slept here. A wake that
  // is further off (the due time moved while waiting) is waited for again.
  const uint32_t wake = loop_.nextWakeMs();
  if (playback::msUntil(wake, clock_.nowMs()) > leadMs_ + 1) {
    arm();
    return;
  }
  clock_.sleepUntil(wake);
  loop_.poll(clock_.nowMs());
  if (loop_.running())
    arm();
  else
    timer_.stop();
}

void QtTickDriver::arm() {
  uint32_t wait = playback::msUntil(loop_.nextWakeMs(), clock_.nowMs());
  wait = wait > leadMs_ ? wait - leadMs_ : 0;
  constexpr uint32_t kLongest = static_cast<uint32_t>(std::numeric_limits<int>::max());
  timer_.start(static_cast<int>(wait < kLongest ? wait : kLongest));
}

}  // namespace kov::gui
