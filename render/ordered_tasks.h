#pragma once

#include <cstddef>
#include <deque>
#include <future>
#include <utility>

namespace kov::render {

// Work run beside the caller in the order it was added: each task is a
// std::async that first waits for the one before. A few may wait, so that
// a thread of a busy machine that is late to run does not hold the caller
// up; the caller waits for the oldest when more would.
class OrderedTasks {
 public:
  explicit OrderedTasks(size_t most) : most_(most) {}
  ~OrderedTasks() { finish(); }
  OrderedTasks(const OrderedTasks&) = delete;
  OrderedTasks& operator=(const OrderedTasks&) = delete;

  template <typename Work>
  void add(Work work) {
    if (tasks_.size() >= most_) {
      tasks_.front().wait();
      tasks_.pop_front();
    }
    std::shared_future<void> before = tasks_.empty() ? std::shared_future<void>{} : tasks_.back();
    tasks_.push_back(std::async(std::launch::async, [before, work = std::move(work)]() mutable {
                       if (before.valid()) before.wait();
                       // A task's state keeps what it was given: the task
                       // before, and then this one's work, let go once done.
                       before = {};
                       Work(std::move(work))();
                     }).share());
  }
  // Waits for every task added.
  void finish() {
    if (!tasks_.empty()) tasks_.back().wait();
    tasks_.clear();
  }

 private:
  size_t most_;
  std::deque<std::shared_future<void>> tasks_;
};

}  // namespace kov::render
