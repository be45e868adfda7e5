// The seven diagram types, one row each: the menu name, the classification
// template drawn for it (fixed drawings held as data, diagram/records.h), its
// axis titles and the hint its pick attaches to the diagram-type menu. The
// menu, the selection handler and the Plot command all walk this table.
#pragma once

#include <span>
#include <string_view>

#include "diagram/records.h"
#include "diagram/templates/fields.h"

namespace velorin::diagram {

struct DiagramType {
    std::string_view name;                  // exactly as the menu shows it
    const ClassificationTemplate* drawing;  // nullptr: "Blank Triplot" draws none
    std::string_view hint;                  // empty: the pick attaches no tooltip
};

// Menu order, "Blank Triplot" first. The rows and their templates live for
// the whole run.
std::span<const DiagramType> diagramTypes();

// The row named exactly `name` (case and blanks count), or nullptr.
const DiagramType* findDiagramType(std::string_view name);

// The template drawn for `name`, or nullptr for "Blank Triplot" and for any
// name that is not a diagram type.
const ClassificationTemplate* templateFor(std::string_view name);

// The fields of the template drawn for `name`, or nullptr where templateFor
// gives none. Built on first use and kept for the whole run.
const TemplateFields* fieldsFor(std::string_view name);

}  // namespace velorin::diagram
