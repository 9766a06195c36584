#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kov::render {

// Chunks of audio handed to a thread of their own, which works through them
// in order while the caller goes on: a few may wait, the caller waits when
// more would.
template <typename T = float>
class ChunkWorker {
 public:
  using Chunk = std::shared_ptr<const std::vector<T>>;

  ChunkWorker(size_t maxWaiting, std::function<void(const std::vector<T>&)> work)
      : maxWaiting_(maxWaiting), work_(std::move(work)), thread_([this] { run(); }) {}
  // Drops what still waits.
  ~ChunkWorker() { stop(true); }
  ChunkWorker(const ChunkWorker&) = delete;
  ChunkWorker& operator=(const ChunkWorker&) = delete;

  void add(Chunk chunk) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return waiting_.size() < maxWaiting_; });
    waiting_.push_back(std::move(chunk));
    lock.unlock();
    ready_.notify_one();
  }
  // Waits until every chunk added has been worked through.
  void finish() { stop(false); }

 private:
  void run() {
    for (;;) {
      Chunk chunk;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
        if (waiting_.empty() || abandoning_) return;
        chunk = std::move(waiting_.front());
        waiting_.pop_front();
      }
      room_.notify_one();
      work_(*chunk);
    }
  }
  void stop(bool abandon) {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      abandoning_ = abandon;
    }
    ready_.notify_one();
    thread_.join();
  }

  size_t maxWaiting_;
  std::function<void(const std::vector<T>&)> work_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<Chunk> waiting_;
  bool closing_ = false;
  bool abandoning_ = false;
  std::thread thread_;  // last, so that it starts with the rest in place
};

}  // namespace kov::render
