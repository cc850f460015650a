#include "validate/velkor_engine_adapter.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "batch_run.h"
#include "checked_file.h"
#include "console.h"
#include "failure_line.h"
#include "fit_stats.h"
#include "run.h"
#include "validation.h"

namespace velkit {

std::optional<EngineFit> engine_fit(const std::vector<double>& design, const std::vector<double>& y,
                                    int m, int p) {
  EngineFit fit;
  fit.coefficients.assign(static_cast<std::size_t>(p), 0.0);
  fit.errors.assign(static_cast<std::size_t>(p), 0.0);
  // A failed fit is told by its result; its message (the singular pivot) is not for our reader.
  std::string failure;
  if (velkor::regresion(design.data(), y.data(), fit.coefficients.data(), fit.errors.data(), m, p,
                        failure) != 0)
    return std::nullopt;
  return fit;
}

double engine_loo_q2(const std::vector<double>& design, const std::vector<double>& y, int m,
                     int p) {
  std::string failure;
  const double q2 = velkor::crossvalid(design.data(), y.data(), m, p, failure);
  // crossvalid returns -2 when a refit fails and -1 after a memory shortage, in band.
  if (q2 == -2.0 || q2 == -1.0) return std::numeric_limits<double>::quiet_NaN();
  return q2;
}

namespace {

// The training table with other activities; every column as it stands.
velkor::DataSet velkor_data(const DataSet& train, const std::vector<double>& y) {
  velkor::DataSet data = train;
  data.y = y;
  data.first_columns.clear();
  return data;
}

// The answers to the questions the strategy asks on its console, in batch runs too: the
// genetic algorithm's genes and mutation period, the random algorithm's save question.
std::string answers(const StrategyRun& run) {
  if (run.parameters.algorithm == 'g') {
    const int kept = run.genes_kept < 0 ? run.parameters.use : run.genes_kept;
    char mutation[64];
    std::snprintf(mutation, sizeof mutation, "%.17g", run.mutation_period);
    return std::to_string(kept) + "\n" + mutation + "\n";
  }
  if (run.parameters.algorithm == 'r') return "n\n";
  return "";
}

}  // namespace

std::optional<velkor::ModelSummary> rerun_strategy(const StrategyRun& run, const DataSet& train,
                                                   const std::vector<double>& y, std::uint64_t seed,
                                                   std::string& error) {
  // The report goes nowhere; the checked file keeps its last lines for a failure's message.
  velkor::CheckedFile report("/dev/null", false);
  if (report.stream() == nullptr) {
    error = "Can not open /dev/null: " + report.reason();
    return std::nullopt;
  }
  velkor::Console console(answers(run));
  velkor::Run velkor_run(report.stream(), console, velkor::Mode::batch);
  velkor_run.seed = seed;
  velkor::DataSet data = velkor_data(train, y);
  velkor::SearchResult result;
  try {
    result = velkor::run_batch(velkor_run, data, run.parameters);
  } catch (const velkor::ReportLost&) {
    error = "the rerun's report could not be written: " + report.reason();
    return std::nullopt;
  } catch (const velkor::InputEnded&) {
    error = "the strategy asked more questions than the rerun has answers for";
    return std::nullopt;
  }
  std::fflush(report.stream());
  if (result.status != 0) {
    const std::string message = velkor::message_first_line(report.tail());
    error = message.empty() ? "the strategy ended with status " + std::to_string(result.status)
                            : message;
    return std::nullopt;
  }
  if (result.models.empty()) {
    error = "the rerun reported no model";
    return std::nullopt;
  }
  return std::move(result.models.back());
}

}  // namespace velkit
