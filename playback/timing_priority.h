#pragma once

namespace kov::playback {

// While it lives, asks the kernel to run the calling thread ahead of
// ordinary work (round-robin at the lowest real-time priority), so that a
// machine busy on every core delays the ticks of a performance less. Only
// where the user's limits allow it (an rtprio limit, as audio users often
// have); otherwise nothing changes and raised() is false. The thread's old
// scheduling comes back when it goes, and children never inherit it.
class TimingPriority {
 public:
  TimingPriority();
  ~TimingPriority();
  TimingPriority(const TimingPriority&) = delete;
  TimingPriority& operator=(const TimingPriority&) = delete;

  bool raised() const { return raised_; }

 private:
  bool raised_ = false;
  int oldPolicy_ = 0;
  int oldPriority_ = 0;
};

}  // namespace kov::playback
