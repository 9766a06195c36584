#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/error_codes.h"

namespace kov::render {

// Parts of a stream coded on worker threads at once and handed on in the
// order they were submitted: `code` runs on a worker, `deliver` under the
// pool's lock, one part after the other. One part more than there are
// workers may be in the pool at a time; submit() waits while that many are.
template <typename Part>
class PartPool {
 public:
  PartPool(unsigned maxWorkers, std::function<void(Part&)> code, std::function<void(Part&)> deliver)
      : code_(std::move(code)), deliver_(std::move(deliver)) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = std::clamp(cores - 1, 1u, std::max(1u, maxWorkers));
    maxInFlight_ = count + 1;
    for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { run(); });
  }
  // Drops what waits; what is being coded is not delivered.
  ~PartPool() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      dropping_ = true;
      waiting_.clear();
    }
    work_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  PartPool(const PartPool&) = delete;
  PartPool& operator=(const PartPool&) = delete;

  void submit(std::shared_ptr<Part> part) {
    std::unique_lock lock(mutex_);
    progress_.wait(lock, [this] { return inFlight_ < maxInFlight_; });
    ++inFlight_;
    waiting_.push_back({submitted_++, std::move(part)});
    work_.notify_one();
  }
  // Waits until every part submitted has been delivered.
  void wait() {
    std::unique_lock lock(mutex_);
    progress_.wait(lock, [this] { return delivered_ == submitted_; });
  }

 private:
  struct Numbered {
    uint64_t number;
    std::shared_ptr<Part> part;
  };

  void run() {
    for (;;) {
      Numbered next;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        next = std::move(waiting_.front());
        waiting_.pop_front();
      }
      code_(*next.part);
      std::lock_guard lock(mutex_);
      done_.emplace(next.number, std::move(next.part));
      for (auto it = done_.find(delivered_); it != done_.end(); it = done_.find(delivered_)) {
        const std::shared_ptr<Part> part = std::move(it->second);
        done_.erase(it);
        ++delivered_;
        --inFlight_;
        if (!dropping_) deliver_(*part);
      }
      progress_.notify_all();
    }
  }

  std::function<void(Part&)> code_, deliver_;
  std::mutex mutex_;
  std::condition_variable work_, progress_;
  std::deque<Numbered> waiting_;
  std::map<uint64_t, std::shared_ptr<Part>> done_;
  size_t inFlight_ = 0, maxInFlight_ = 0;
  uint64_t submitted_ = 0, delivered_ = 0;
  bool closing_ = false, dropping_ = false;
  std::vector<std::thread> workers_;  // last, so that they start with the rest in place
};

// Where a stream coded in parts goes: its bytes written through the sink
// at their offsets, and the first failure, after which nothing more is.
struct StreamOutput {
  std::function<bool(uint64_t offset, std::string_view bytes)> sink;
  uint64_t position = 0;  // where the next bytes in order go
  std::atomic<bool> failed{false};
  platform::ErrorCode error = platform::kOk;
  std::string message;  // what the encoder said when it refused

  // The next bytes in order.
  bool put(const std::string& data) {
    if (!sink(position, data)) {
      fail(platform::kDiskFull, "");
      return false;
    }
    position += data.size();
    return true;
  }
  void fail(platform::ErrorCode code, const std::string& what) {
    if (failed) return;
    error = code;
    message = what;
    failed = true;
  }
};

}  // namespace kov::render
