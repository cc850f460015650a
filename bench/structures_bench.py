#!/usr/bin/env python3
"""RDKit's Python descriptor functions over the families velkit computes, on one core.

usage: structures_bench.py SMILES_FILE

RDKit 2022.09 has no Descriptors.CalcMolDescriptors yet (it came in 2023.03); this is what it
does: every function of Descriptors._descList in turn, here those of velkit's families (the
Properties names, the VSA bins, BCUT2D, the fr_ counts), plus MQNs_ and CalcAUTOCORR2D, on each
molecule as read and standardised (largest fragment, neutralised) as velkit does.
"""
import sys
import time

from rdkit import Chem, RDLogger
from rdkit.Chem import Descriptors, rdMolDescriptors
from rdkit.Chem.MolStandardize import rdMolStandardize

RDLogger.DisableLog("rdApp.*")

FAMILY_NAMES = {
    "ExactMolWt", "MolWt", "NOCount", "NHOHCount", "NumRotatableBonds", "NumHDonors",
    "NumHAcceptors", "HeavyAtomCount", "NumHeteroatoms", "FractionCSP3", "RingCount",
    "NumAromaticRings", "NumAliphaticRings", "NumSaturatedRings", "NumAromaticHeterocycles",
    "NumSaturatedHeterocycles", "NumAliphaticHeterocycles", "NumAromaticCarbocycles",
    "NumSaturatedCarbocycles", "NumAliphaticCarbocycles", "LabuteASA", "TPSA", "MolLogP",
    "MolMR", "Chi0v", "Chi1v", "Chi2v", "Chi3v", "Chi4v", "Chi0n", "Chi1n", "Chi2n", "Chi3n",
    "Chi4n", "HallKierAlpha", "Kappa1", "Kappa2", "Kappa3",
}


def wanted(name):
    return (name in FAMILY_NAMES or name.startswith(("PEOE_VSA", "SMR_VSA", "SlogP_VSA",
                                                     "BCUT2D_", "fr_")))


def main():
    functions = [f for n, f in Descriptors._descList if wanted(n)]
    smiles = [line.split()[0] for line in open(sys.argv[1]) if line.strip()]
    chooser = rdMolStandardize.LargestFragmentChooser()
    uncharger = rdMolStandardize.Uncharger()
    start = time.perf_counter()
    done = 0
    for s in smiles:
        mol = Chem.MolFromSmiles(s)
        if mol is None:
            continue
        mol = uncharger.uncharge(chooser.choose(mol))
        values = [f(mol) for f in functions]
        values += list(rdMolDescriptors.MQNs_(mol)) + list(rdMolDescriptors.CalcAUTOCORR2D(mol))
        done += 1
    seconds = time.perf_counter() - start
    print("RDKit Python, 1 thread  %7.2f s  %8.0f molecules/s  (%d rows x %d descriptors)"
          % (seconds, done / seconds, done, len(functions) + 42 + 192))


if __name__ == "__main__":
    main()
