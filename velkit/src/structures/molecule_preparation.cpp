/*
 * Turns SMILES or molblock text into an RDKit molecule and, on request, strips it to its neutral
 * largest fragment, passing one PreparedMolecule through both steps. Parsing leaves either a
 * molecule or a failure text in it, and standardising touches it only when a molecule is there, so
 * a parse failure reaches the caller unchanged. RDKit may give its reason in an exception or only
 * in its process-wide log, so that log can be diverted into a buffer which is drained around the
 * parsing.
 */
#include "structures/molecule_preparation.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/MolStandardize/Charge.h>
#include <GraphMol/MolStandardize/Fragment.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <RDGeneral/RDLog.h>
#include <RDGeneral/versions.h>

#include <exception>
#include <sstream>
#include <stdexcept>

namespace velkit {

struct RdkitLogCapture::State {
  std::ostringstream text;
  RDLogger old_error;
  RDLogger old_warning;
};

RdkitLogCapture::RdkitLogCapture() : state_(std::make_unique<State>()) {
  state_->old_error = rdErrorLog;
  state_->old_warning = rdWarningLog;
  rdErrorLog = std::make_shared<boost::logging::rdLogger>(&state_->text);
  rdWarningLog = std::make_shared<boost::logging::rdLogger>(&state_->text);
}

// The saved loggers go back before state_ is destroyed, because the diverted ones write through a
// plain pointer into its stream.
RdkitLogCapture::~RdkitLogCapture() {
  rdErrorLog = state_->old_error;
  rdWarningLog = state_->old_warning;
}

std::string RdkitLogCapture::take() {
  std::istringstream lines(state_->text.str());
  state_->text.str("");
  std::string line;
  std::string out;
  while (std::getline(lines, line)) {
    // RDKit starts each message with "[hh:mm:ss] ".
    if (line.size() > 11 && line[0] == '[' && line[9] == ']') line.erase(0, 11);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    if (!out.empty()) out += "; ";
    out += line;
  }
  return out;
}

namespace {

// The exception's text comes first, then the log, then the fallback. The log is drained even when
// the exception wins, so its lines are not left over for a later parse.
std::string failure_text(const std::string& what, RdkitLogCapture* log, const char* fallback) {
  std::string logged = log ? log->take() : std::string();
  if (!what.empty()) return what;
  if (!logged.empty()) return logged;
  return fallback;
}

}  // namespace

PreparedMolecule parse_molecule(const std::string& text, bool molblock, RdkitLogCapture* log) {
  PreparedMolecule prepared;
  // Drops anything logged earlier, which would otherwise be given as the reason for this text's
  // failure.
  if (log) log->take();
  if (text.empty()) {
    prepared.failure = molblock ? "empty molblock" : "empty SMILES";
    return prepared;
  }
  std::unique_ptr<RDKit::ROMol> molecule;
  try {
    if (molblock) {
      molecule.reset(RDKit::MolBlockToMol(text, /*sanitize=*/true, /*removeHs=*/true));
    } else {
      molecule.reset(RDKit::SmilesToMol(text));
    }
  } catch (const std::exception& error) {
    prepared.failure = failure_text(error.what(), log, kUnreadable);
    return prepared;
  }
  // A null result comes without an exception, so only the log can hold a reason here.
  if (!molecule) {
    prepared.failure = failure_text("", log, kUnreadable);
    return prepared;
  }
  if (log) log->take();  // warnings of a structure that was read are not failures
  if (molecule->getNumAtoms() == 0) {
    prepared.failure = "no atoms";
    return prepared;
  }
  prepared.molecule = std::move(molecule);
  return prepared;
}

struct Standardiser::Parts {
  RDKit::MolStandardize::LargestFragmentChooser chooser;
  RDKit::MolStandardize::Uncharger uncharger;
};

Standardiser::Standardiser() : parts_(std::make_unique<Parts>()) {}
Standardiser::~Standardiser() = default;

// Sodium acetate, CC(=O)[O-].[Na+], has two fragments: the acetate is kept, its charge is removed,
// and the molecule is read back from CC(=O)O with the change "largest fragment, neutralised".
void Standardiser::run(PreparedMolecule* prepared, bool standardise) {
  if (!prepared->molecule) return;
  std::unique_ptr<RDKit::ROMol>& molecule = prepared->molecule;
  try {
    const std::string before = RDKit::MolToSmiles(*molecule);
    // Set before the flag is tested, so a molecule that is not standardised has its SMILES too.
    prepared->canonical_smiles = before;
    if (!standardise) return;
    std::string change;
    std::string fragment = before;
    if (RDKit::MolOps::getMolFrags(*molecule).size() > 1) {
      molecule.reset(parts_->chooser.choose(*molecule));
      change = "largest fragment";
      fragment = RDKit::MolToSmiles(*molecule);
    }
    bool charged = false;
    for (const RDKit::Atom* atom : molecule->atoms()) charged = charged || atom->getFormalCharge();
    std::unique_ptr<RDKit::ROMol> neutral;
    std::string after = fragment;
    if (charged) {  // the uncharger changes nothing without a formal charge
      neutral.reset(parts_->uncharger.uncharge(*molecule));
      // Comparing SMILES shows whether anything really changed: C[N+](C)(C)C has no proton to
      // lose, stays charged and is not reported as neutralised.
      after = RDKit::MolToSmiles(*neutral);
      if (after != fragment) change += change.empty() ? "neutralised" : ", neutralised";
    }
    prepared->change = change;
    if (!change.empty()) {
      // Read back from its canonical SMILES, so the molecule computed on is the one that SMILES
      // gives anywhere (stereochemistry and ring information perceived afresh).
      molecule.reset(RDKit::SmilesToMol(after));
      // The reset has already released the old molecule, so a failed read leaves it null, as a
      // failure requires.
      if (!molecule) {
        prepared->failure = "standardising failed: RDKit cannot read back " + after;
        return;
      }
      prepared->canonical_smiles = RDKit::MolToSmiles(*molecule);
    }
  } catch (const std::exception& error) {
    prepared->failure = std::string("standardising failed: ") + error.what();
    prepared->molecule.reset();
  }
}

PreparedMolecule prepare_molecule(const std::string& text, bool molblock, bool standardise,
                                  RdkitLogCapture* log) {
  PreparedMolecule prepared = parse_molecule(text, molblock, log);
  Standardiser standardiser;
  standardiser.run(&prepared, standardise);
  return prepared;
}

std::string rdkit_version() { return RDKit::rdkitVersion; }

}  // namespace velkit
