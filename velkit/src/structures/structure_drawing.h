// Structures drawn for the pages: RDKit's MolDraw2DSVG, 2D coordinates computed afresh.
#pragma once

#include <optional>
#include <string>

namespace velkit {

// An SVG element (no XML declaration) of the structure `smiles`, `width` x `height` pixels on a
// transparent background, or nullopt when RDKit cannot read the SMILES. Its only text is what
// RDKit draws from the parsed molecule (atom symbols, charges), none of the input's own.
std::optional<std::string> structure_svg(const std::string& smiles, int width, int height);

}  // namespace velkit
