// Independent runs of one job on several threads. Each run's result goes into its own slot,
// taken in run order afterwards, so the results do not depend on the number of threads.
#pragma once

#include <functional>

namespace velkit {

// Calls run(i) once for every i in 0 ... count - 1, on up to `jobs` threads (the calling one
// among them; jobs <= 1 runs them in order on the calling thread). run must touch no state that
// another run touches. The first exception a run throws is rethrown here after every thread has
// stopped; the runs not yet started are then skipped.
void parallel_runs(int count, int jobs, const std::function<void(int)>& run);

}  // namespace velkit
