#!/usr/bin/env python3
"""Independent reference for the karvent tests.

Reads a Gaussian optimisation log line by line in its own way (the first MO
listing after the optimisation marker, the occupied count from the "occ. eigenvalues" lines that
precede it, the Mulliken table after it) and prints, per atom, the sums of
c^2 / eigenvalue over the occupied and over the virtual orbitals and the
Mulliken charge, then the molecule totals. Run by hand; the tests quote its
output.

usage: superdeloc_reference.py LOG
"""
import re
import sys

MULLIKEN = (" Mulliken atomic charges:", " Mulliken charges:", " Total atomic charges:")


def main(path):
    with open(path, newline=None) as handle:  # universal newlines: CR LF read as LF
        lines = handle.read().split("\n")
    marker = next(i for i, l in enumerate(lines)
                  if l.startswith(" Optimization completed") or l.startswith(" Optimization stopped"))
    start = next(i for i in range(marker, len(lines)) if "Molecular Orbital Coefficients" in lines[i])
    # occupied count: values on the "occ. eigenvalues" lines just before the listing
    n_occ = 0
    i = start - 1
    while "eigenvalues --" in lines[i]:
        if "occ. eigenvalues" in lines[i]:
            n_occ += len(re.findall(r"-?\d+\.\d+", lines[i].split("--", 1)[1]))
        i -= 1
    occ = {}
    virt = {}
    atom = None
    orbitals = []
    eig = []
    i = start + 1
    seen = 0
    while True:
        header = lines[i].split()
        if not header or not all(t.isdigit() for t in header):
            break
        orbitals = [int(t) for t in header]
        if orbitals[0] != seen + 1:
            break
        seen = orbitals[-1]
        eig_line = lines[i + 2]
        assert "EIGENVALUES --" in eig_line or "Eigenvalues --" in eig_line, eig_line
        eig = [float(t) for t in eig_line.split("--", 1)[1].split()]
        assert len(eig) == len(orbitals)
        q = len(orbitals)
        i += 3
        while True:
            tokens = lines[i].split()
            if len(tokens) < q + 2 or not tokens[0].isdigit():
                break
            head = tokens[:-q]
            coeffs = [float(t) for t in tokens[-q:]]
            if len(head) >= 4 and head[1].isdigit():
                atom = int(head[1])
            for orb, c, e in zip(orbitals, coeffs, eig):
                target = occ if orb <= n_occ else virt
                target[atom] = target.get(atom, 0.0) + c * c / e
            i += 1
    mull = next(j for j in range(i, len(lines)) if lines[j].startswith(MULLIKEN))
    charges = []
    j = mull + 2
    while re.match(r"^\s+\d+\s+[A-Z][a-z]?\s+-?\d", lines[j]):
        number, symbol, charge = lines[j].split()[:3]
        charges.append((int(number), symbol, charge))
        j += 1
    print(f"# {path}: occupied {n_occ}, orbitals listed {seen}")
    for number, symbol, charge in charges:
        print(f"{number}\t{symbol}\t{occ.get(number, 0.0):.10f}\t{virt.get(number, 0.0):.10f}\t{charge}")
    print(f"sums\t{sum(occ.values()):.10f}\t{sum(virt.values()):.10f}")


if __name__ == "__main__":
    main(sys.argv[1])
