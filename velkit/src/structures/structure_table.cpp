/*
 * Turns the input records into table rows one batch at a time. Worker threads parse, standardise
 * and compute each record into its own slot, then the calling thread alone walks the slots in
 * input order and fills the table, so thread timing never shows in the result. Workers share an
 * atomic counter but use a standardiser and a calculator of their own, picked by worker index. A
 * setup failure returns false before any record is read, while a record that fails is only listed
 * as skipped.
 */
#include "structures/structure_table.h"

#include <GraphMol/ROMol.h>
#include <RDGeneral/RDLog.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "structures/molecule_preparation.h"

namespace velkit {

namespace {

// The batch size bounds how many finished results wait in memory and sets how often progress is
// reported: 600 records run as 256, 256 and 88, reported as 256, 512 and 600.
constexpr std::size_t kBatch = 256;

// RDKit's logs switched off while worker threads run: they share one stream, and every failure
// a worker meets comes back as an exception anyway.
class SilentRdkitLogs {
 public:
  // The initialiser list copies the three loggers before the body replaces them. The destructor
  // puts them back by index, so both must keep the same order.
  SilentRdkitLogs() : old_{rdErrorLog, rdWarningLog, rdInfoLog} {
    for (RDLogger* log : {&rdErrorLog, &rdWarningLog, &rdInfoLog}) {
      auto silent = std::make_shared<boost::logging::rdLogger>(nullptr);
      silent->df_enabled = false;
      *log = silent;
    }
  }
  ~SilentRdkitLogs() {
    rdErrorLog = old_[0];
    rdWarningLog = old_[1];
    rdInfoLog = old_[2];
  }
  // A copy would restore the logs when it is destroyed, while the first object should still be
  // silencing them.
  SilentRdkitLogs(const SilentRdkitLogs&) = delete;
  SilentRdkitLogs& operator=(const SilentRdkitLogs&) = delete;

 private:
  RDLogger old_[3];
};

// One record's slot. A single worker writes it and the calling thread reads it after the join, so
// it needs no lock.
struct Work {
  PreparedMolecule prepared;
  std::vector<double> values;
  std::string failure;
};

}  // namespace

bool compute_structure_table(const StructureInput& input, const StructureRunOptions& options,
                             const ProgressCallback& progress, StructureTable* table,
                             std::string& error) {
  std::vector<FragmentPattern> patterns;
  const bool fragments = std::find(options.families.begin(), options.families.end(),
                                   DescriptorFamily::fragments) != options.families.end();
  if (fragments && !load_fragment_patterns(&patterns, error)) return false;
  // Zero jobs becomes one, because the code below takes the front calculator and runs worker 0.
  const unsigned jobs = std::max(1u, options.jobs);
  // With a list of descriptors, only the families that hold one of them are computed.
  std::vector<DescriptorFamily> families;
  for (DescriptorFamily family : options.families) {
    // A throwaway calculator of this one family serves only to list the names it holds.
    const std::vector<std::string> names = DescriptorCalculator({family}, patterns).names();
    bool wanted = options.only.empty();
    for (const std::string& name : options.only)
      wanted = wanted || std::find(names.begin(), names.end(), name) != names.end();
    if (wanted) families.push_back(family);
  }
  std::vector<DescriptorCalculator> calculators;
  for (unsigned j = 0; j < jobs; ++j) {
    calculators.emplace_back(families, patterns);
    std::vector<std::string> unknown;
    calculators.back().restrict_to(options.only, &unknown);
    if (!unknown.empty()) {
      error = "no descriptor family holds " + unknown.front();
      return false;
    }
  }
  // The calculators are all built from the same families and restriction, so the first one's names
  // fit the values of every worker.
  table->names = calculators.front().names();
  std::vector<Standardiser> standardisers(jobs);
  // It keeps row indexes, not pointers, because the rows may move in memory as the table grows.
  std::unordered_map<std::string, std::size_t> first_of;  // canonical SMILES -> row
  const std::vector<StructureRecord>& records = input.records;
  std::vector<Work> work;
  for (std::size_t begin = 0; begin < records.size(); begin += kBatch) {
    const std::size_t end = std::min(records.size(), begin + kBatch);
    // Clearing before the resize gives fresh slots; a resize alone would keep values and failures
    // of the previous batch.
    work.clear();
    work.resize(end - begin);
    {
      // Parsing, standardising and the descriptors on the threads, RDKit's log silenced.
      SilentRdkitLogs silence;
      std::atomic<std::size_t> next{0};
      auto worker = [&](unsigned j) {
        for (std::size_t i = next++; i < work.size(); i = next++) {
          Work& item = work[i];
          const StructureRecord& record = records[begin + i];
          item.prepared = parse_molecule(record.text, record.molblock, nullptr);
          if (!item.prepared.molecule) continue;
          standardisers[j].run(&item.prepared, options.standardise);
          if (!item.prepared.molecule) continue;
          std::string failure;
          if (std::optional<std::vector<double>> values =
                  calculators[j].compute(*item.prepared.molecule, failure))
            item.values = std::move(*values);
          else
            item.failure = "RDKit failed on its descriptors: " + failure;
          item.prepared.molecule.reset();
        }
      };
      std::vector<std::thread> threads;
      // The calling thread is worker 0, so counting starts at 1. With 8 jobs and 3 records left,
      // two threads are started besides it.
      for (unsigned j = 1; j < std::min<std::size_t>(jobs, work.size()); ++j)
        threads.emplace_back(worker, j);
      worker(0);
      // The join must stay inside this block, so that the logs come back only when no worker is
      // running.
      for (std::thread& thread : threads) thread.join();
    }
    {
      // A record RDKit could not read is read once more in this thread, its log caught for the
      // reason RDKit gives only there.
      RdkitLogCapture log;
      for (std::size_t i = 0; i < work.size(); ++i) {
        PreparedMolecule& prepared = work[i].prepared;
        if (prepared.failure != kUnreadable) continue;
        const StructureRecord& record = records[begin + i];
        prepared.failure = parse_molecule(record.text, record.molblock, &log).failure;
      }
    }
    for (std::size_t i = begin; i < end; ++i) {
      const StructureRecord& record = records[i];
      Work& item = work[i - begin];
      // Skipped records leave here, before the duplicate lookup, so they can never count as the
      // first of a structure.
      if (!item.prepared.failure.empty() || !item.failure.empty()) {
        table->skipped.push_back(
            {record.id, record.where,
             item.prepared.failure.empty() ? item.failure : item.prepared.failure});
        continue;
      }
      if (!item.prepared.change.empty())
        table->changed.push_back({record.id, record.where, item.prepared.change});
      // The index stored is the one this record's row is about to get; if the structure is known,
      // the earlier index stays. This must come before the SMILES is moved into the row. A
      // duplicate is noted but still gets its row.
      const auto [at, fresh] = first_of.emplace(item.prepared.canonical_smiles, table->rows.size());
      if (!fresh) {
        const StructureRow& first = table->rows[at->second];
        table->duplicates.push_back({record.id, record.where,
                                     "same structure as " + first.id + " (" + input.where_word +
                                         " " + std::to_string(first.where) + ")"});
      }
      StructureRow row;
      row.id = record.id;
      row.where = record.where;
      row.smiles = std::move(item.prepared.canonical_smiles);
      row.values = std::move(item.values);
      row.activity = record.activity;
      row.activity_text = record.activity_text;
      table->rows.push_back(std::move(row));
    }
    if (progress) progress(end, records.size());
  }
  return true;
}

}  // namespace velkit
