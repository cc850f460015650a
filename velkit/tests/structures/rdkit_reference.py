#!/usr/bin/env python3
"""RDKit's Python descriptor functions on a SMILES file: the reference of velkit's C++ values.

usage: rdkit_reference.py SMILES_FILE NAMES_CSV OUT_CSV [--no-standardise]

NAMES_CSV is a table whose header names the descriptors wanted (velkit's CSV: id, SMILES, then
the descriptors). OUT_CSV gets id, SMILES and those descriptors as RDKit's Python functions give
them: Descriptors' list by its names, MQNs_, CalcAUTOCORR2D, and the Properties set under RDKit's
C++ names where the Python list has no such descriptor. Structures Python cannot read are left out.
"""
import csv
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem import Descriptors, rdMolDescriptors, rdPartialCharges
from rdkit.Chem.MolStandardize import rdMolStandardize

RDLogger.DisableLog("rdApp.*")


def functions():
    table = dict(Descriptors._descList)
    for i in range(42):
        table["MQN%d" % (i + 1)] = lambda m, i=i: rdMolDescriptors.MQNs_(m)[i]
    for i in range(192):
        table["AUTOCORR2D_%d" % (i + 1)] = lambda m, i=i: rdMolDescriptors.CalcAUTOCORR2D(m)[i]
    for name in rdMolDescriptors.Properties.GetAvailableProperties():
        if name not in table:
            prop = rdMolDescriptors.Properties([name])
            table[name] = lambda m, prop=prop: prop.ComputeProperties(m)[0]
    return table


def prepared(smiles, standardise):
    mol = Chem.MolFromSmiles(smiles)
    if mol is None or not standardise:
        return mol
    out = mol
    if len(Chem.GetMolFrags(out)) > 1:
        out = rdMolStandardize.LargestFragmentChooser().choose(out)
    out = rdMolStandardize.Uncharger().uncharge(out)
    if Chem.MolToSmiles(out) == Chem.MolToSmiles(mol):
        return mol
    return Chem.MolFromSmiles(Chem.MolToSmiles(out))


def main():
    smiles_file, names_csv, out_csv = sys.argv[1:4]
    standardise = "--no-standardise" not in sys.argv[4:]
    with open(names_csv, newline="") as f:
        names = next(csv.reader(f))[2:]
    table = functions()
    missing = [n for n in names if n not in table]
    if missing:
        sys.exit("no Python function for " + ", ".join(missing))
    with open(out_csv, "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(["id", "SMILES"] + names)
        for line in open(smiles_file):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            mol = prepared(words[0], standardise)
            if mol is None:
                continue
            # RDKit's C++ descriptors refuse a molecule without Gasteiger parameters (a sodium
            # ion); Python's functions too, but only on the first call: later ones read the
            # charges the failed call left behind.
            try:
                rdPartialCharges.ComputeGasteigerCharges(Chem.Mol(mol), throwOnParamFailure=True)
            except Exception:
                continue
            try:
                values = [repr(float(table[n](mol))) for n in names]
            except Exception:  # RDKit refuses a descriptor (e.g. no charge parameters)
                continue
            writer.writerow([words[1], Chem.MolToSmiles(mol)] + values)


if __name__ == "__main__":
    main()
