/*
 * Hands out run numbers from a shared counter to the helper threads and the calling thread, so a
 * slow run holds up only its own thread. After an exception the runs under way still finish before
 * it is rethrown.
 */
#include "common/parallel_runs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace velkit {

void parallel_runs(int count, int jobs, const std::function<void(int)>& run) {
  if (jobs <= 1 || count <= 1) {
    for (int i = 0; i < count; ++i) run(i);
    return;
  }
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto work = [&] {
    // The atomic increment gives each number to one thread; a number taken after stop is set is
    // dropped.
    for (int i = next++; i < count && !stop; i = next++) {
      try {
        run(i);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failure_lock);
        if (!failure) failure = std::current_exception();
        stop = true;
      }
    }
  };
  std::vector<std::thread> threads;
  // The calling thread works too: 8 jobs and 3 runs start 2 helpers.
  const int helpers = std::min(jobs, count) - 1;
  try {
    for (int t = 0; t < helpers; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one do the work.
  }
  work();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace velkit
