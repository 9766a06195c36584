#include "playback/timing_priority.h"

#include <sched.h>

namespace kov::playback {

TimingPriority::TimingPriority() {
  // pid 0 is the calling thread on Linux.
  const int policy = sched_getscheduler(0);
  sched_param old{};
  if (policy < 0 || sched_getparam(0, &old) != 0) return;
  const int base = policy & ~SCHED_RESET_ON_FORK;
  if (base == SCHED_FIFO || base == SCHED_RR) return;  // already ahead
  oldPolicy_ = policy;
  oldPriority_ = old.sched_priority;
  sched_param want{};
  want.sched_priority = sched_get_priority_min(SCHED_RR);
  raised_ = sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &want) == 0;
}

TimingPriority::~TimingPriority() {
  if (!raised_) return;
  sched_param old{};
  old.sched_priority = oldPriority_;
  sched_setscheduler(0, oldPolicy_, &old);
}

}  // namespace kov::playback
