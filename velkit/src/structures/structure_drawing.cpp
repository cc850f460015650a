/*
 * Draws a SMILES as an SVG element by parsing it, laying it out in 2D and trimming the drawer's
 * text to the element itself; input that cannot be drawn gives nullopt.
 */
#include "structures/structure_drawing.h"

#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/MolDraw2D/MolDraw2DSVG.h>
#include <GraphMol/MolDraw2D/MolDraw2DUtils.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <RDGeneral/RDLog.h>

#include <exception>
#include <memory>

namespace velkit {

std::optional<std::string> structure_svg(const std::string& smiles, int width, int height) {
  if (smiles.empty()) return std::nullopt;
  try {
    RDLog::LogStateSetter quiet;  // a SMILES RDKit cannot read is shown as text, not logged
    std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmilesToMol(smiles));
    if (!molecule || molecule->getNumAtoms() == 0) return std::nullopt;
    RDDepict::compute2DCoords(*molecule);
    RDKit::MolDraw2DSVG drawer(width, height);
    drawer.drawOptions().clearBackground = false;
    RDKit::MolDraw2DUtils::prepareAndDrawMolecule(drawer, *molecule);
    // Has to come before the text is fetched, since it writes the closing svg tag.
    drawer.finishDrawing();
    std::string svg = drawer.getDrawingText();
    const std::string::size_type start = svg.find("<svg");
    if (start == std::string::npos) return std::nullopt;
    // Cuts off the XML declaration, which may stand only at the start of a document and not inside
    // a page.
    svg.erase(0, start);
    while (!svg.empty() && (svg.back() == '\n' || svg.back() == ' ')) svg.pop_back();
    return svg;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace velkit
