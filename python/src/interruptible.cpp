/*
 * Runs a callable on a worker thread while the calling thread polls; the task's future serves both
 * as the timer between polls and as the carrier of the work's exception.
 */
#include "interruptible.h"

#include <exception>
#include <future>
#include <thread>

namespace velkor_python {

bool run_interruptible(const std::function<void()>& work, std::atomic<bool>& stop,
                       const std::function<bool()>& poll, std::chrono::milliseconds period) {
  std::packaged_task<void()> task(work);
  std::future<void> done = task.get_future();
  std::thread worker(std::move(task));
  bool stopped = false;
  std::exception_ptr poll_failure;
  for (;;) {
    // Read before polling, so the last poll comes after the work has ended and sees everything it
    // printed.
    const bool ended = done.wait_for(period) == std::future_status::ready;
    if (!stopped && !poll_failure) {
      try {
        stopped = poll();
      } catch (...) {
        poll_failure = std::current_exception();
      }
      if (stopped || poll_failure) stop.store(true, std::memory_order_relaxed);
    }
    if (ended) break;
  }
  worker.join();
  if (poll_failure) std::rethrow_exception(poll_failure);
  if (stopped) return true;
  done.get();  // rethrows what the work threw
  return false;
}

}  // namespace velkor_python
