// The extension velkor._core: velkor's batch run, its single-model fit and its data set reader
// over numpy arrays. The search runs on a thread of its own without the GIL while the calling
// thread watches for Ctrl-C; the report is built in memory, byte for byte what velkor -f
// writes, and shown on sys.stdout only when asked for.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "array_input.h"
#include "batch_run.h"
#include "column_conditioning.h"
#include "console.h"
#include "critical_values.h"
#include "dataset.h"
#include "delebad.h"
#include "failure_line.h"
#include "fit_stats.h"
#include "interruptible.h"
#include "model.h"
#include "model_fit.h"
#include "names.h"
#include "report_buffer.h"
#include "run.h"
#include "scanner.h"
#include "strategies.h"
#include "validation_call.h"

namespace py = pybind11;

namespace velkor_python {

namespace {

using Array = py::array_t<double, py::array::forcecast>;

// What one search hands to Python. The pickle functions in the module definition list these five
// fields by position, so a change here has to be made in both of them and in their size check.
struct Search {
  std::vector<Model> models;          // every reported model, in report order
  std::string report;                 // the report, as velkor -f writes it
  std::optional<std::uint64_t> seed;  // the seed a search that draws at random started from
  long engine_fits = 0;
  long failed_fits = 0;
};

// Leaves strategy, parameters and the genetic settings at their defaults; search fills them in
// afterwards.
Model model_from_summary(const velkor::ModelSummary& summary) {
  Model model;
  model.names = summary.names;
  // These columns must refer to the table that was searched, because predict applies them to such
  // a table; first_columns is preferred whenever the summary has it.
  model.columns = summary.first_columns.empty() ? summary.columns : summary.first_columns;
  model.intercept = summary.coefficients.at(0);
  model.intercept_error = summary.errors.at(0);
  // Entry 0 is the intercept, so {c0, c1, c2} becomes intercept c0 and coefficients {c1, c2}. The
  // at(0) above throws on an empty vector, which keeps begin() + 1 valid.
  model.coefficients.assign(summary.coefficients.begin() + 1, summary.coefficients.end());
  model.errors.assign(summary.errors.begin() + 1, summary.errors.end());
  model.m = summary.m;
  model.k = summary.k;
  model.r = summary.r;
  model.r2 = summary.r2;
  model.se = summary.se;
  model.f = summary.f;
  model.t_crit = summary.t_crit;
  model.f_crit = summary.f_crit;
  if (summary.q2_defined) model.q2 = summary.q2;
  model.r_max = summary.r_max;
  return model;
}

// A model's fields, for pickle (a fitted selector or regressor saved with joblib).
py::tuple model_state(const Model& model) {
  // The order below is the format that model_from_state reads by position: 15 entries, with the
  // fit statistics nested at index 8 and the parameter block at index 12. The two letters travel
  // as strings of one character.
  const velkor::Parameters& p = model.parameters;
  return py::make_tuple(
      model.names, model.columns, model.intercept, model.intercept_error, model.coefficients,
      model.errors, model.m, model.k,
      py::make_tuple(model.r, model.r2, model.se, model.f, model.t_crit, model.f_crit), model.q2,
      model.r_max, std::string(1, model.strategy),
      py::make_tuple(p.no_compounds, p.no_descriptors, std::string(1, p.algorithm), p.max, p.use,
                     p.remove, p.min, p.start_no),
      model.genes_kept, model.mutation_period);
}

// The inverse of model_state, index for index. A state with another number of entries is turned
// away before anything is read, and an entry of the wrong type makes its cast throw.
Model model_from_state(const py::tuple& state) {
  if (state.size() != 15) throw std::runtime_error("not the state of a velkor model");
  Model model;
  model.names = state[0].cast<std::vector<std::string>>();
  model.columns = state[1].cast<std::vector<int>>();
  model.intercept = state[2].cast<double>();
  model.intercept_error = state[3].cast<double>();
  model.coefficients = state[4].cast<std::vector<double>>();
  model.errors = state[5].cast<std::vector<double>>();
  model.m = state[6].cast<int>();
  model.k = state[7].cast<int>();
  const auto fit = state[8].cast<py::tuple>();
  model.r = fit[0].cast<double>();
  model.r2 = fit[1].cast<double>();
  model.se = fit[2].cast<double>();
  model.f = fit[3].cast<double>();
  model.t_crit = fit[4].cast<double>();
  model.f_crit = fit[5].cast<double>();
  model.q2 = state[9].cast<std::optional<double>>();
  model.r_max = state[10].cast<std::optional<double>>();
  model.strategy = state[11].cast<std::string>().at(0);
  const auto block = state[12].cast<py::tuple>();
  model.parameters.no_compounds = block[0].cast<int>();
  model.parameters.no_descriptors = block[1].cast<int>();
  model.parameters.algorithm = block[2].cast<std::string>().at(0);
  model.parameters.max = block[3].cast<double>();
  model.parameters.use = block[4].cast<int>();
  model.parameters.remove = block[5].cast<int>();
  model.parameters.min = block[6].cast<double>();
  model.parameters.start_no = block[7].cast<int>();
  model.genes_kept = state[13].cast<int>();
  model.mutation_period = state[14].cast<double>();
  return model;
}

// The letter of a strategy named by its name or its letter.
char strategy_letter(const std::string& strategy) {
  struct Named {
    const char* name;
    char letter;
  };
  // Several names may share a letter: exhaustive and heavy both give 'h'. The comparison is exact,
  // so "Forward" is not found.
  static constexpr Named kStrategies[] = {{"forward", 'f'},    {"backward", 'b'}, {"stepwise", 's'},
                                          {"exhaustive", 'h'}, {"heavy", 'h'},    {"chance", 'n'},
                                          {"random", 'r'},     {"genetic", 'g'},  {"certain", 'c'}};
  for (const Named& named : kStrategies) {
    if (strategy == named.name) return named.letter;
  }
  // Reached when no full name matched: "g" passes here if velkor knows the letter, while "ge" is
  // refused.
  if (strategy.size() == 1 && velkor::known_strategy(strategy[0])) return strategy[0];
  throw InputError("Unknown strategy '" + strategy +
                   "': velkor's strategies are forward (f), backward (b), stepwise (s), "
                   "exhaustive (h), chance (n), random (r), genetic (g) and certain (c).");
}

// The view borrows the array's memory, so the array has to outlive it. Nothing is copied, which
// lets slices and transposed tables be read through their strides.
MatrixView matrix_view(const Array& x) {
  if (x.ndim() != 2) {
    throw InputError(
        "The descriptor table must have two dimensions (compounds, descriptors); it "
        "has " +
        std::to_string(x.ndim()) + ".");
  }
  MatrixView view;
  view.data = x.data();
  view.rows = x.shape(0);
  view.columns = x.shape(1);
  // numpy counts strides in bytes and MatrixView in doubles. A row-major table of 10 x 4 has byte
  // strides 32 and 8, which become 4 and 1; stored column by column it has 8 and 80, which become
  // 1 and 10.
  view.row_stride = x.strides(0) / static_cast<py::ssize_t>(sizeof(double));
  view.column_stride = x.strides(1) / static_cast<py::ssize_t>(sizeof(double));
  return view;
}

// The result owns copies of the values and names, so search, fit and validate can go on using it
// after they release the GIL.
velkor::DataSet data_set(const Array& x, const Array& y, const std::vector<std::string>& names) {
  // Checked first because shape(0) and strides(0) below describe the whole array only when it has
  // one dimension.
  if (y.ndim() != 1) {
    throw InputError("The activities must have one dimension; they have " +
                     std::to_string(y.ndim()) + ".");
  }
  return data_set_from_arrays(matrix_view(x), y.data(), y.shape(0),
                              y.strides(0) / static_cast<py::ssize_t>(sizeof(double)), names);
}

// The 0-based columns of `chosen` (names or 0-based column numbers) in data.
std::vector<int> chosen_columns(const velkor::DataSet& data, const py::sequence& chosen) {
  // The order of `chosen` is kept and so are repeats; fit takes its model order from it.
  std::vector<int> columns;
  for (const py::handle item : chosen) {
    if (py::isinstance<py::str>(item)) {
      columns.push_back(column_named(data, item.cast<std::string>()));
      continue;
    }
    // Read as long so that a number too large for int still meets the range check. A negative
    // column is refused: -1 does not mean the last column as it would in Python.
    const long column = item.cast<long>();
    if (column < 0 || column >= data.n) {
      throw InputError("Descriptor column " + std::to_string(column) +
                       " is not in the data set of " + std::to_string(data.n) + " descriptors.");
    }
    columns.push_back(static_cast<int>(column));
  }
  return columns;
}

// The echo of the parameter block that velkor -f prints, made by velkor's own reader from the
// block as the file would hold it.
void echo_parameters(std::FILE* out, const std::string& name, const velkor::Parameters& params) {
  char block[512];
  // Seventeen significant digits bring a double back unchanged from text. The strategy's letter
  // follows the descriptor count directly: 10 compounds, 200 descriptors and forward begin as
  // "10", then "200f". Five ints and two finite doubles stay far below the 512 bytes.
  std::snprintf(block, sizeof block, "%i\n%i%c\n%.17g\n%i\n%i\n%.17g\n%i\n", params.no_compounds,
                params.no_descriptors, params.algorithm, params.max, params.use, params.remove,
                params.min, params.start_no);
  // The length leaves out the closing null character, so the reader meets the end of the input
  // after the last newline.
  std::FILE* in = fmemopen(block, std::char_traits<char>::length(block), "r");
  if (!in) throw std::bad_alloc{};
  velkor::Scanner scanner(in);
  velkor::Parameters echoed;
  // The wanted result is what the reader prints to `out`; the values in `echoed` are dropped, and
  // only success is checked.
  const bool read = velkor::read_parameter_block(scanner, name.c_str(), out, echoed);
  std::fclose(in);
  if (!read) throw std::logic_error("the parameter block could not be read back");
}

// The answers certain regression types: the numbers its listing gives `chosen` once the run
// has conditioned the data set as run_batch will (all-zero descriptors deleted, inter-correlated
// ones removed when asked for).
std::string certain_answers(const velkor::DataSet& data, const velkor::Parameters& params,
                            const py::sequence& chosen) {
  // Names are kept rather than columns, because conditioning shifts the columns. With D1, D2 and
  // D3 where D2 is all zero, D3 moves from column 2 to column 1, and its answer is "2", counted
  // from 1.
  std::vector<std::string> names;
  for (const int column : chosen_columns(data, chosen)) {
    names.emplace_back(velkor::name_at(data.names, column));
  }
  if (static_cast<int>(names.size()) != params.use) {
    throw InputError("Certain regression of " + std::to_string(params.use) + " descriptors needs " +
                     std::to_string(params.use) + " of them; " + std::to_string(names.size()) +
                     " are given.");
  }
  // A copy is conditioned; the caller's data set stays whole for run_batch, which conditions it
  // itself.
  velkor::DataSet conditioned = data;
  std::FILE* null_out = std::fopen("/dev/null", "w");
  if (!null_out) throw std::runtime_error("/dev/null can not be opened");
  velkor::Console no_answers{std::string()};
  velkor::Run quiet(null_out, no_answers, velkor::Mode::batch);
  // The order matters: zero descriptors go first, so delebad sees the table, and the numbering,
  // that the run will have at that point.
  velkor::remove_zero_descriptors(null_out, conditioned);
  if (params.remove == 1) velkor::delebad(quiet, conditioned, params.min);
  std::fclose(null_out);
  std::string script;
  for (const std::string& name : names) {
    // A chosen descriptor that conditioning has deleted has no number any more; column_named then
    // throws InputError before the search starts.
    const int column = column_named(conditioned, name);
    script += std::to_string(column + 1) + "\n";
  }
  return script;
}

// Arguments are checked and the data copied while the GIL is held. The search then runs on a
// worker thread, and what follows sorts out how it ended: an interrupt, missing answers, a refusal
// by velkor, a shortage of memory, or models.
Search search(const Array& x, const Array& y, const std::vector<std::string>& names,
              const std::string& strategy, int k, double max_r, bool remove, double min_r,
              int start, bool centre, bool minmax, std::optional<std::uint64_t> seed,
              std::optional<py::sequence> descriptors, std::optional<int> genes,
              std::optional<double> mutation, std::optional<std::string> answers,
              const std::string& name, bool verbose) {
  if (centre && minmax) throw InputError("Choose centring or min-max scaling, not both.");
  if (!std::isfinite(max_r) || !std::isfinite(min_r)) {
    throw InputError("max_r and min_r must be finite numbers.");
  }
  velkor::Parameters params;
  params.algorithm = strategy_letter(strategy);
  velkor::DataSet data = data_set(x, y, names);
  params.no_compounds = data.m;
  params.no_descriptors = data.n;
  params.max = max_r;
  params.use = k;
  params.remove = remove ? 1 : 0;
  params.min = min_r;
  params.start_no = start;

  std::string script;
  // Answers given as text win over descriptors, genes and mutation, which are then not looked at.
  // With none of them the script stays empty.
  if (answers) {
    script = *answers;
  } else if (params.algorithm == 'c' && descriptors) {
    script = certain_answers(data, params, *descriptors);
  } else if (params.algorithm == 'g' && (genes || mutation)) {
    // The answers are told apart by position, so a mutation period given alone still needs the
    // genes line before it, filled with k: k = 4 and mutation 0.5 give "4" and "0.5" on two lines.
    script = std::to_string(genes.value_or(k)) + "\n";
    // Python's text for a float reads back as the same double, whereas std::to_string would cut it
    // to six decimals and turn 1e-7 into zero.
    if (mutation) script += py::str(py::float_(*mutation)).cast<std::string>() + "\n";
  }

  ReportBuffer report;
  // Shown as it grows: every line handed over when it is complete.
  if (verbose) std::setvbuf(report.stream(), nullptr, _IOLBF, 0);
  velkor::Console console(script);
  velkor::Run run(report.stream(), console, velkor::Mode::batch);
  run.seed = seed;
  // Set by run_interruptible on the calling thread and reached by the search through run.stop,
  // hence atomic.
  std::atomic<bool> stop{false};
  run.stop = &stop;
  velkor::SearchResult result;
  // Captures this function's locals by reference. That holds because run_interruptible joins the
  // worker before it returns or throws, and this thread reads `result` and `data` only after that.
  auto work = [&] {
    // The echo comes before any scaling and before the run, so the report opens with the parameter
    // block.
    echo_parameters(run.out, name, params);
    if (centre) velkor::centring(run.out, data);
    if (minmax) velkor::minimax(run.out, data);
    result = velkor::run_batch(run, data, params);
    // Pushes out text still in the stream's buffer, so that the poll made after the work has ended
    // can show the end of the report.
    std::fflush(run.out);
  };
  py::object write;
  // Looked up for each search, while the GIL is still held, so a sys.stdout that the caller has
  // redirected receives the text.
  if (verbose) write = py::module_::import("sys").attr("stdout").attr("write");
  auto poll = [&] {
    // run_interruptible calls this on the calling thread, which has given up the GIL below; it
    // must be taken back before any call into Python.
    py::gil_scoped_acquire acquire;
    // Runs the pending signal handlers. When one raises, as Ctrl-C does by default, the Python
    // error stays set while the worker winds down and is thrown further below. Outside Python's
    // main thread this call returns 0 at once, so such a search is not interrupted here.
    if (PyErr_CheckSignals() != 0) return true;
    if (verbose) {
      const std::string fresh = report.take_new();
      // Bytes that are not UTF-8 are replaced instead of raising. If write itself raises,
      // run_interruptible keeps the exception, stops the work and rethrows it after the join.
      if (!fresh.empty()) write(py::bytes(fresh).attr("decode")("utf-8", "replace"));
    }
    return false;
  };
  bool interrupted = false;
  try {
    // The release ends with the try block, also when an exception leaves it, so the handlers and
    // everything after them hold the GIL again.
    py::gil_scoped_release release;
    interrupted = run_interruptible(work, stop, poll);
  } catch (const velkor::InputEnded&) {
    throw InputError(
        "The strategy asked a question that the answers given do not answer (certain regression: "
        "give descriptors=[...]).");
  } catch (const velkor::ReportLost&) {
    throw std::runtime_error("The report could not be held in memory.");
  }
  // Picks up the Python error left by PyErr_CheckSignals, so the caller sees KeyboardInterrupt or
  // whatever else the handler raised.
  if (interrupted) throw py::error_already_set();

  Search outcome;
  // Finished before the status is examined, because the message for a refused run is taken from
  // the report's text.
  outcome.report = report.finish();
  // Has to come before the general test of the status: a refusal would otherwise reach Python as a
  // MemoryError instead of a ValueError with velkor's message.
  if (velkor::run_cut_short(result.status)) {
    throw InputError(velkor::message_first_line(outcome.report));
  }
  if (result.status != 0) throw std::bad_alloc{};  // the memory shortage of a search
  for (const velkor::ModelSummary& summary : result.models) {
    Model model = model_from_summary(summary);
    // Each model carries the settings of its search, so that validation can repeat it without the
    // Search object.
    model.strategy = params.algorithm;
    model.parameters = params;
    // Without an answer from the run the default of -1 stays; the mutation period likewise keeps
    // its own default.
    if (result.answers.genes_kept) model.genes_kept = *result.answers.genes_kept;
    if (result.answers.mutation_period) model.mutation_period = *result.answers.mutation_period;
    outcome.models.push_back(std::move(model));
  }
  // Taken from the run's answers, not from the argument, and empty when the run reports no seed.
  outcome.seed = result.answers.seed;
  outcome.engine_fits = result.engine_fits;
  outcome.failed_fits = result.failed_fits;
  return outcome;
}

// Fits one model on the chosen columns without a search or a report, then fills in the same fields
// a searched model has, so predict, validate and pickling treat both alike.
Model fit(const Array& x, const Array& y, const std::vector<std::string>& names,
          const py::sequence& chosen) {
  const velkor::DataSet data = data_set(x, y, names);
  const std::vector<int> columns = chosen_columns(data, chosen);
  if (columns.empty()) throw InputError("A QSAR model needs at least one descriptor.");
  const int k = static_cast<int>(columns.size());
  // With the intercept, k + 1 coefficients are fitted, which leaves m - k - 1 degrees of freedom.
  // This bound keeps them at 1 or more, as the critical values below need: 10 compounds allow 8
  // descriptors, and 9 are refused.
  if (k > data.m - 2) {
    throw InputError("A model of " + std::to_string(k) + " descriptors needs at least " +
                     std::to_string(k + 2) + " compounds; the data set has " +
                     std::to_string(data.m) + ".");
  }
  velkor::ModelFit fitted;
  {
    // fit_model gets only C++ data copied above, so other Python threads can run meanwhile.
    py::gil_scoped_release release;
    fitted = velkor::fit_model(data, columns);
  }
  if (!fitted.ok()) throw InputError(velkor::message_first_line(fitted.failure));
  Model model;
  for (const int column : columns) model.names.emplace_back(velkor::name_at(data.names, column));
  model.columns = columns;
  // As in a search's summary, entry 0 belongs to the intercept and the descriptors start at entry
  // 1.
  model.intercept = fitted.c[0];
  model.intercept_error = fitted.errors[0];
  model.coefficients.assign(fitted.c.begin() + 1, fitted.c.end());
  model.errors.assign(fitted.errors.begin() + 1, fitted.errors.end());
  model.m = data.m;
  model.k = k;
  model.r = fitted.r;
  model.r2 = fitted.r2;
  model.se = fitted.se;
  model.f = fitted.f;
  model.t_crit = velkor::tcrit(data.m - k - 1, 0.95);
  model.f_crit = velkor::fcrit(k, data.m - k - 1, 0.95);
  // A failed leave-one-out refit does not fail the fit; q2 then stays empty and Python sees None.
  if (fitted.q2_failure.empty()) model.q2 = fitted.q2;
  // A single descriptor forms no pair, so r_max stays empty for it.
  if (k >= 2) {
    std::string failure;
    model.r_max = velkor::incorrel(fitted.design.data(), data.m, k + 1, failure);
  }
  // A rerun of a model on chosen descriptors keeps them: certain regression.
  model.strategy = 'c';
  model.parameters.algorithm = 'c';
  model.parameters.no_compounds = data.m;
  model.parameters.no_descriptors = data.n;
  model.parameters.use = k;
  model.parameters.max = 0.8;
  // Removal of inter-correlated descriptors is off, since it could delete one of those the caller
  // chose.
  model.parameters.remove = 0;
  model.parameters.min = 0.8;
  return model;
}

// velkit's validation of the model on the training table and, when given, a test table.
// Returns (the summary as JSON text, the page or "").
py::tuple validate(const Model& model, const Array& x_train, const Array& y_train,
                   const std::vector<std::string>& train_names, std::optional<Array> x_test,
                   std::optional<Array> y_test, const std::vector<std::string>& test_names,
                   const std::vector<std::string>& train_ids,
                   const std::vector<std::string>& test_ids, int y_randomise, std::uint64_t seed,
                   int folds, int repeats, const std::string& activity, bool page) {
  // One without the other is refused here, so testing x_test alone is enough further down.
  if (x_test.has_value() != y_test.has_value()) {
    throw InputError("Give the test set's descriptors and activities together.");
  }
  const velkor::DataSet train = data_set(x_train, y_train, train_names);
  std::optional<velkor::DataSet> test;
  if (x_test) test = data_set(*x_test, *y_test, test_names);
  ValidationRequest request;
  // The request only points at the data sets; `train` and `test` are locals declared before it and
  // live until the call has returned. A null test means that no test table was given.
  request.train = &train;
  request.test = test ? &*test : nullptr;
  request.train_ids = train_ids;
  request.test_ids = test_ids;
  request.folds = folds;
  request.repeats = repeats;
  request.y_runs = y_randomise;
  request.seed = seed;
  request.activity = activity;
  request.page = page;
  ValidationOutcome outcome;
  {
    // The block ends before the tuple is made, because creating Python objects needs the GIL.
    py::gil_scoped_release release;
    outcome = validate_in_memory(model, request);
  }
  return py::make_tuple(outcome.summary_json, outcome.page);
}

// The model's predictions for the rows of x, whose columns are those of the table the model
// was found in, or, in_model_order, the model's descriptors in model order.
py::array_t<double> predict(const Model& model, const Array& x, bool in_model_order) {
  const MatrixView view = matrix_view(x);
  std::vector<int> columns = model.columns;
  if (in_model_order) {
    // The table then holds just the model's descriptors, so their positions replace the stored
    // columns: a model found in columns {4, 9} reads columns 0 and 1.
    for (std::size_t z = 0; z < columns.size(); ++z) columns[z] = static_cast<int>(z);
  }
  for (const int column : columns) {
    // Checked once for all rows, before any element is read, since at() does no bounds check. A
    // table with more columns than the model uses is accepted.
    if (column >= view.columns) {
      throw InputError("The table has " + std::to_string(view.columns) +
                       " descriptors; the model uses column " + std::to_string(column) + ".");
    }
  }
  py::array_t<double> predicted(view.rows);
  auto out = predicted.mutable_unchecked<1>();
  for (py::ssize_t i = 0; i < view.rows; ++i) {
    // The intercept plus each coefficient times its value: intercept 1, coefficients {2, -3} and a
    // row with 4 and 1 give 1 + 8 - 3 = 6.
    double value = model.intercept;
    for (std::size_t z = 0; z < model.columns.size(); ++z) {
      value += model.coefficients[z] * view.at(i, columns[z]);
    }
    out(i) = value;
  }
  return predicted;
}

// A data set file read by velkor's reader: with its parameter block, or its data section of the
// counts given. Returns (X, names, y, parameters or None).
py::tuple read_data_set(const std::string& path, std::optional<int> compounds,
                        std::optional<int> descriptors) {
  // One count alone leaves the shape of the data section open, so it is refused before the file is
  // opened.
  if (compounds.has_value() != descriptors.has_value()) {
    throw InputError(
        "Give both counts (compounds and descriptors) for a file without a "
        "parameter block, or neither.");
  }
  ReportBuffer messages;
  velkor::Parameters params;
  if (compounds) {
    params.no_compounds = *compounds;
    params.no_descriptors = *descriptors;
  }
  velkor::DataSet data;
  // The parameter block is asked for exactly when no counts were given; otherwise the counts go in
  // through `params`.
  const bool read =
      velkor::read_data_file(path, !compounds.has_value(), messages.stream(), params, data);
  // The reader's messages are collected before the check, because the first line of them becomes
  // the text of the exception.
  const std::string text = messages.finish();
  if (!read) throw InputError(velkor::message_first_line(text));
  py::array_t<double> x({data.m, data.n});
  // One straight copy is enough: a new array_t is laid out row by row, as data.x is.
  std::copy(data.x.begin(), data.x.end(), x.mutable_data());
  py::array_t<double> y(data.m);
  std::copy(data.y.begin(), data.y.end(), y.mutable_data());
  std::vector<std::string> names;
  for (int j = 0; j < data.n; ++j) names.emplace_back(velkor::name_at(data.names, j));
  // Stays None when the caller gave the counts, since the other parameters would then be mere
  // defaults and not read from the file.
  py::object block = py::none();
  if (!compounds) {
    py::dict fields;
    fields["compounds"] = params.no_compounds;
    fields["descriptors"] = params.no_descriptors;
    fields["strategy"] = std::string(1, params.algorithm);
    fields["max_r"] = params.max;
    fields["k"] = params.use;
    fields["remove"] = params.remove == 1;
    fields["min_r"] = params.min;
    fields["start"] = params.start_no;
    block = fields;
  }
  return py::make_tuple(x, names, y, block);
}

}  // namespace

}  // namespace velkor_python

// pybind11 turns the C++ exceptions thrown above into Python ones: InputError, a
// std::invalid_argument, becomes ValueError, std::runtime_error becomes RuntimeError and
// std::bad_alloc becomes MemoryError.
PYBIND11_MODULE(_core, module) {
  using namespace velkor_python;
  module.doc() = "velkor's model searches and single fits over numpy arrays";

  // The fields are read-only, and the vectors are converted to new lists on each access, so
  // changing a list in Python leaves the model as it was.
  py::class_<Model>(module, "Model", "A multiple-linear-regression model with its statistics")
      .def_readonly("names", &Model::names, "its descriptors, in model order")
      .def_readonly("columns", &Model::columns,
                    "their 0-based columns in the table the model was found in")
      .def_readonly("intercept", &Model::intercept)
      .def_readonly("intercept_error", &Model::intercept_error)
      .def_property_readonly("intercept_t", &Model::intercept_t)
      .def_readonly("coefficients", &Model::coefficients)
      .def_readonly("errors", &Model::errors, "the coefficients' standard errors")
      .def_property_readonly("t", &Model::t, "the coefficients' Student t values")
      .def_readonly("m", &Model::m, "compounds")
      .def_readonly("k", &Model::k, "descriptors")
      .def_readonly("r", &Model::r)
      .def_readonly("r2", &Model::r2)
      .def_readonly("se", &Model::se, "standard error of estimate")
      .def_readonly("f", &Model::f, "Fisher F")
      .def_readonly("t_crit", &Model::t_crit, "critical t at p = 0.05")
      .def_readonly("f_crit", &Model::f_crit, "critical F at p = 0.05")
      .def_readonly("q2", &Model::q2, "leave-one-out Q2; None when a refit failed")
      .def_property_readonly(
          "strategy", [](const Model& model) { return std::string(1, model.strategy); },
          "the letter of the strategy that found it; 'c' for a model fitted on chosen "
          "descriptors")
      .def_readonly("r_max", &Model::r_max,
                    "highest inter-pairwise r of the descriptors; None for one descriptor")
      .def("_predict", &predict, py::arg("x"), py::arg("in_model_order"))
      .def(py::pickle(&model_state, &model_from_state));

  py::class_<Search>(module, "SearchResult", "What a search reported")
      .def_readonly("models", &Search::models, "every reported model, in report order")
      .def_readonly("report", &Search::report, "the report, byte for byte as velkor -f writes it")
      .def_readonly("seed", &Search::seed,
                    "the seed of a search that draws at random; None for the others")
      .def(py::pickle(
          [](const Search& search) {
            // The models inside are pickled through Model's own state functions; the order of the
            // five entries is the one read back below.
            return py::make_tuple(search.models, search.report, search.seed, search.engine_fits,
                                  search.failed_fits);
          },
          [](const py::tuple& state) {
            if (state.size() != 5) throw std::runtime_error("not the state of a velkor search");
            Search search;
            search.models = state[0].cast<std::vector<Model>>();
            search.report = state[1].cast<std::string>();
            search.seed = state[2].cast<std::optional<std::uint64_t>>();
            search.engine_fits = state[3].cast<long>();
            search.failed_fits = state[4].cast<long>();
            return search;
          }))
      .def_readonly("engine_fits", &Search::engine_fits)
      .def_readonly("failed_fits", &Search::failed_fits)
      .def_property_readonly(
          "best",
          [](const Search& s) -> std::optional<Model> {
            if (s.models.empty()) return std::nullopt;
            // The last model in report order, handed out as a copy.
            return s.models.back();
          },
          "the model the search ends with (None when it reported none)");

  // The names are matched to the parameters of search by position, so both lists must change
  // together. No defaults are declared here, so the Python caller passes every argument.
  module.def("_search", &search, py::arg("x"), py::arg("y"), py::arg("names"), py::arg("strategy"),
             py::arg("k"), py::arg("max_r"), py::arg("remove"), py::arg("min_r"), py::arg("start"),
             py::arg("centre"), py::arg("minmax"), py::arg("seed"), py::arg("descriptors"),
             py::arg("genes"), py::arg("mutation"), py::arg("answers"), py::arg("name"),
             py::arg("verbose"));
  // The keyword `columns` is the parameter `chosen`, so it takes descriptor names as well as
  // numbers.
  module.def("_fit", &fit, py::arg("x"), py::arg("y"), py::arg("names"), py::arg("columns"));
  module.def("_validate", &validate, py::arg("model"), py::arg("x_train"), py::arg("y_train"),
             py::arg("train_names"), py::arg("x_test"), py::arg("y_test"), py::arg("test_names"),
             py::arg("train_ids"), py::arg("test_ids"), py::arg("y_randomise"), py::arg("seed"),
             py::arg("folds"), py::arg("repeats"), py::arg("activity"), py::arg("page"));
  module.def("_read_data_set", &read_data_set, py::arg("path"), py::arg("compounds"),
             py::arg("descriptors"));
}
