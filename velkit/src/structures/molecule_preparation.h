// From a record's text to the molecule the descriptors are computed on: RDKit parses and
// sanitises it (a failure keeps RDKit's own reason), then, unless told not to, the structure is
// standardised: the largest fragment is kept (salts and solvents go) and charges are neutralised
// where a proton can be added or removed.
#pragma once

#include <GraphMol/ROMol.h>

#include <memory>
#include <string>

namespace velkit {

struct PreparedMolecule {
  std::unique_ptr<RDKit::ROMol> molecule;  // null when the text could not be used
  std::string failure;                     // RDKit's reason when `molecule` is null
  std::string canonical_smiles;            // of the molecule as computed (after standardising)
  std::string change;                      // what standardising did ("" when nothing), e.g.
                                           // "largest fragment, neutralised"
};

// Catches RDKit's error and warning log for as long as it lives, so that a parse failure's reason
// can be read back instead of going to standard error. RDKit's log is one per process: make one
// at a time, in one thread, around the parsing only.
class RdkitLogCapture {
 public:
  RdkitLogCapture();
  ~RdkitLogCapture();
  RdkitLogCapture(const RdkitLogCapture&) = delete;
  RdkitLogCapture& operator=(const RdkitLogCapture&) = delete;
  // The text logged since the last call, its lines without RDKit's time stamps.
  std::string take();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Parses a SMILES (or, with `molblock`, an SD record's molblock, hydrogens removed as RDKit's
// SD reader does): the molecule, or the failure with RDKit's reason (from the exception, or from
// `log` when RDKit only logs it). Uses RDKit's log: one thread at a time.
// Without a log, a failure RDKit only logs reads kUnreadable.
PreparedMolecule parse_molecule(const std::string& text, bool molblock, RdkitLogCapture* log);
inline constexpr const char* kUnreadable = "RDKit could not read it";

// RDKit's standardisers, made once per thread (the uncharger compiles its patterns).
class Standardiser {
 public:
  Standardiser();
  ~Standardiser();
  Standardiser(const Standardiser&) = delete;
  Standardiser& operator=(const Standardiser&) = delete;
  // Standardises a parsed molecule in place when `standardise` is true and sets its canonical
  // SMILES; a failure goes into `failure` and the molecule is dropped.
  void run(PreparedMolecule* prepared, bool standardise);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Both in turn.
PreparedMolecule prepare_molecule(const std::string& text, bool molblock, bool standardise,
                                  RdkitLogCapture* log);

// The RDKit version this program was built with, e.g. "2022.09.3".
std::string rdkit_version();

}  // namespace velkit
