// A batch run's stages after its data set is read, as one call: the check of the model size,
// the deletion of all-zero descriptors, the removal of inter-correlated descriptors when the
// parameter block asks for it, the check of the size against what remains, the strategy of the
// block's letter and the closing line. velkor's driver runs its batch jobs through it; a
// program that wants velkor's models as data calls it with a Run of its own:
//
//   velkor::Console answers(script);  // the answers of strategies that ask (c, g, r)
//   velkor::Run run(report, answers, velkor::Mode::batch);
//   run.seed = 42;  // optional: the searches that draw at random repeat
//   velkor::SearchResult result = velkor::run_batch(run, data, params);
//   if (result.status == 0 && !result.models.empty()) {
//     const velkor::ModelSummary& model = result.models.back();  // the model the run ends with
//     // model.first_columns: its descriptors as columns of the data set before conditioning
//   }
//
// The report goes to run.out as velkor -f prints it, byte for byte (a program that wants no
// report opens /dev/null there). Every printed block is in result.models, in order, with its
// exact numbers; result.answers holds the answers the strategy took from the console and the
// seed it drew from.
#pragma once

#include "candidate.h"
#include "dataset.h"
#include "heavy_batch.h"
#include "run.h"

namespace velkor {

// The status of a run that ended before its search, after its message in the report: a model
// size the data set cannot give, a conditioning stage that failed.
constexpr int stages_failed = -4;

// What a batch run does beyond its parameter block: one shard of the heavy search, and where
// the heavy search shows its progress.
struct BatchOptions {
  ShardRun* shard = nullptr;  // null: the whole search
  ProgressTargets progress;   // none by default
};

// True when the status ends the run without its closing line: nothing, or not all, was
// computed (stages_failed, start_refused, search_failed).
bool run_cut_short(int status);

// Runs the stages on `data` (conditioned in place) with params' letter, model size, limits and
// heavy start (which becomes run.start_no); run is a batch run. The status is 0 at a normal end,
// -1 after a memory shortage (the closing line is printed), or one of run_cut_short's. The
// strategies' questions are answered on run.console; throws ReportLost when a write to the
// report fails and InputEnded when the console's answers end before a question is answered.
SearchResult run_batch(Run& run, DataSet& data, const Parameters& params,
                       const BatchOptions& options = {});

}  // namespace velkor
