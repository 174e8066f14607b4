/*
 * Starts one thread per worker, each draining its own deque. Submit picks the worker by shard key
 * modulo the worker count, so equal keys always share one thread and are served in submission
 * order. Stop sets every worker's stopping flag, wakes it and joins it.
 */
#include "server/common/worker_pool.h"

#include <algorithm>

namespace orv::server {

WorkerPool::WorkerPool(std::size_t threads, std::size_t queueCapacity)
    : capacity_(std::max<std::size_t>(1, queueCapacity)) {
  threads = std::max<std::size_t>(1, threads);
  for (std::size_t i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
  for (auto& w : workers_) {
    Worker* raw = w.get();
    w->thread = std::thread([raw] { Run(*raw); });
  }
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Submit(std::uint64_t shardKey, Task task) {
  // E.g. with 2 workers, keys 6 and 8 both land on worker 0, and key 7 lands on worker 1.
  Worker& w = *workers_[shardKey % workers_.size()];
  {
    std::lock_guard lock(w.mutex);
    if (w.stopping || w.queue.size() >= capacity_) return false;
    w.queue.push_back(std::move(task));
  }
  w.wake.notify_one();
  return true;
}

void WorkerPool::Stop() {
  for (auto& w : workers_) {
    {
      std::lock_guard lock(w->mutex);
      w->stopping = true;
    }
    w->wake.notify_one();
  }
  for (auto& w : workers_)
    if (w->thread.joinable()) w->thread.join();
}

void WorkerPool::Run(Worker& w) {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(w.mutex);
      w.wake.wait(lock, [&] { return w.stopping || !w.queue.empty(); });
      // The queue is empty here only once stopping is set, so tasks queued before Stop still run
      // before the thread ends.
      if (w.queue.empty()) return;  // stopping, and nothing left
      task = std::move(w.queue.front());
      w.queue.pop_front();
    }
    task();
  }
}

}  // namespace orv::server
