#include "playback/tick_loop.h"

namespace kov::playback {

void runTickLoop(TickLoop& loop, platform::Clock& clock) {
  while (loop.running()) {
    loop.poll(clock.nowMs());
    if (loop.running()) clock.sleepUntil(loop.nextWakeMs());
  }
}

}  // namespace kov::playback
