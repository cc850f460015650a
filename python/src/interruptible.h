// A long computation that the caller can interrupt: it runs on a thread of its own while the
// calling thread looks, a few times a second, whether it should stop (in Python: whether
// Ctrl-C was pressed) and hands over what the computation has printed so far.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace velkor_python {

// Runs `work` on a new thread and waits for it to end, calling `poll` on the calling thread
// every `period` meanwhile and once at the end. When poll returns true, sets `stop` (which the
// work checks, ending with an exception of its own) and waits for the work to end. Rethrows
// what the work threw unless poll asked it to stop; rethrows what poll threw after the work
// has ended. Returns true when poll asked the work to stop.
bool run_interruptible(const std::function<void()>& work, std::atomic<bool>& stop,
                       const std::function<bool()>& poll,
                       std::chrono::milliseconds period = std::chrono::milliseconds(50));

}  // namespace velkor_python
