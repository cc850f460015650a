#include "validate/velkor_engine_adapter.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "column_conditioning.h"
#include "common/memory_stream.h"
#include "dataset.h"
#include "delebad.h"
#include "fit_stats.h"
#include "run.h"
#include "strategies.h"
#include "validate/report_reader.h"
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

velkor::DataSet velkor_data(const DataSet& train, const std::vector<double>& y) {
  velkor::DataSet data;
  for (const std::string& name : train.names) velkor::append_name(data.names, name);
  data.x = train.values;
  data.y = y;
  data.m = static_cast<int>(train.compound_count());
  data.n = static_cast<int>(train.descriptor_count());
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

// The stages of a batch run after the data are read; false when the run ends early.
bool run_batch_stages(velkor::Run& run, velkor::DataSet& data, const BatchParameters& parameters,
                      std::string& error) {
  if (velkor::remove_zero_descriptors(run.out, data) != 0) {
    error = "the deletion of all-zero descriptors failed";
    return false;
  }
  if (parameters.remove == 1 && velkor::delebad(run, data, parameters.min) != 0) {
    error = "the removal of inter-correlated descriptors failed";
    return false;
  }
  if (data.n < parameters.use) {
    error = "only " + std::to_string(data.n) + " descriptors remain for a model of " +
            std::to_string(parameters.use);
    return false;
  }
  const velkor::SearchResult result =
      velkor::run_strategy(run, data, parameters.algorithm, parameters.use, parameters.max);
  if (result.status != 0) {
    error = "the strategy ended with status " + std::to_string(result.status);
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<int>> rerun_strategy(const StrategyRun& run, const DataSet& train,
                                               const std::vector<double>& y, std::uint64_t seed,
                                               std::string& error) {
  MemoryStream report;
  if (report.stream() == nullptr) {
    error = "Can not open a report in memory";
    return std::nullopt;
  }
  velkor::Console console(answers(run));
  velkor::Run velkor_run(report.stream(), console, velkor::Mode::batch);
  velkor_run.start_no = run.parameters.start_no;
  velkor_run.seed = seed;
  velkor::DataSet data = velkor_data(train, y);
  if (!run_batch_stages(velkor_run, data, run.parameters, error)) return std::nullopt;
  VelkorReport reread;
  try {
    std::istringstream text(report.text());
    reread = read_velkor_report(text, "the rerun's report");
  } catch (const ReportError& failure) {
    error = failure.what();
    return std::nullopt;
  }
  if (reread.models.empty()) {
    error = "the rerun reported no model";
    return std::nullopt;
  }
  std::vector<int> columns;
  for (const ReportedCoefficient& descriptor : reread.models.back().descriptors) {
    const std::optional<int> column = find_reported_descriptor(descriptor, train);
    if (!column) {
      error = "the rerun reported a descriptor '" + descriptor.name + "' that the data set lacks";
      return std::nullopt;
    }
    columns.push_back(*column);
  }
  return columns;
}

}  // namespace velkit
