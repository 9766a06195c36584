#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kov::render {

// Threads that share one piece of work at a time with the caller: run()
// hands out its parts to whoever is free, the caller among them, and
// returns once every part is done; start() leaves the parts to the threads
// (or does them at once when there are none), and wait() takes on those not
// yet taken and returns once all are done. The threads wait, asleep,
// between runs.
class WorkGang {
 public:
  // `helpers` threads besides the caller; none does every part on the
  // caller.
  explicit WorkGang(size_t helpers) {
    threads_.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) threads_.emplace_back([this] { serve(); });
  }
  ~WorkGang() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  WorkGang(const WorkGang&) = delete;
  WorkGang& operator=(const WorkGang&) = delete;

  // The caller and its helpers.
  size_t size() const { return threads_.size() + 1; }

  // Calls work(i) once for each i in [0, parts), on the gang.
  void run(size_t parts, const std::function<void(size_t)>& work) {
    if (threads_.empty() || parts <= 1) {
      for (size_t i = 0; i < parts; ++i) work(i);
      return;
    }
    hand(parts, work);
    wait();
  }
  // The same on the threads alone, while the caller goes on: `work` must
  // stay in place until wait() has returned.
  void start(size_t parts, const std::function<void(size_t)>& work) {
    if (threads_.empty()) {
      for (size_t i = 0; i < parts; ++i) work(i);
      return;
    }
    hand(parts, work);
  }
  // Returns once the parts of the last run or start are done.
  void wait() {
    const std::function<void(size_t)>* work = nullptr;
    size_t parts = 0;
    {
      std::lock_guard lock(mutex_);
      work = work_;
      parts = parts_;
    }
    if (work) doParts(*work, parts);
    std::unique_lock lock(mutex_);
    // No helper may still hold this run's work when the next one starts.
    done_.wait(lock, [this] { return left_ == 0 && busy_ == 0; });
    work_ = nullptr;
  }

 private:
  void hand(size_t parts, const std::function<void(size_t)>& work) {
    {
      std::lock_guard lock(mutex_);
      work_ = &work;
      parts_ = parts;
      next_.store(0, std::memory_order_relaxed);
      left_ = parts;
      ++round_;
    }
    wake_.notify_all();
  }

  // Takes parts until none is left; counts those it did.
  void doParts(const std::function<void(size_t)>& work, size_t parts, bool helper = false) {
    size_t did = 0;
    for (size_t i = next_.fetch_add(1); i < parts; i = next_.fetch_add(1)) {
      work(i);
      ++did;
    }
    std::lock_guard lock(mutex_);
    left_ -= did;
    if (helper) --busy_;
    if (left_ == 0 && busy_ == 0) done_.notify_one();
  }

  void serve() {
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(size_t)>* work = nullptr;
      size_t parts = 0;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return closing_ || (round_ != seen && work_); });
        if (closing_) return;
        seen = round_;
        work = work_;
        parts = parts_;
        ++busy_;
      }
      doParts(*work, parts, true);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(size_t)>* work_ = nullptr;
  size_t parts_ = 0;
  std::atomic<size_t> next_{0};
  size_t left_ = 0;  // parts not yet done
  size_t busy_ = 0;  // helpers in the run
  uint64_t round_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;  // last, so that they start with the rest in place
};

}  // namespace kov::render
