/*
 * Submitted jobs wait in one mutex-guarded queue, and the threads, which loop without end, take
 * them oldest first.
 */
#include "desktop/worker_pool.h"

#include <cstdio>
#include <exception>

namespace tb::desktop {

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

void WorkerPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerPool::run() {
  for (;;) {
    // Declared outside the locked block so the job outlives the lock and runs without it, leaving
    // submitters and other workers free meanwhile.
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !jobs_.empty(); });
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bridge: a call failed unexpectedly: %s\n", e.what());
    }
  }
}

}  // namespace tb::desktop
