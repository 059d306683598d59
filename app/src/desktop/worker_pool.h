// The threads on which interface calls run. A command may hold its thread
// for as long as an engine program's time-out, so there are several, and the
// main loop never waits for any of them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tb::desktop {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  // Lives until the process ends (create it with new): a worker may still be
  // inside a long command when the main loop quits, and nobody waits for it.
  ~WorkerPool() = delete;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
};

}  // namespace tb::desktop
