#pragma once
// A few worker threads, each with a bounded queue of its own. Work is placed
// by a shard key (the request's source), so one client's requests are
// handled in the order they arrived while different clients' run in parallel.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orv::server {

class WorkerPool {
 public:
  using Task = std::function<void()>;

  WorkerPool(std::size_t threads, std::size_t queueCapacity);
  ~WorkerPool();  // Stop()
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when the shard's queue is full or the pool is stopping: the work
  // is refused (a record that wanted acknowledgement then comes again).
  bool Submit(std::uint64_t shardKey, Task task);
  // Finishes the queued work, then joins the threads.
  void Stop();

 private:
  struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> queue;
    bool stopping = false;
    std::thread thread;
  };
  static void Run(Worker& w);

  std::size_t capacity_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace orv::server
