// The classification templates: one fixed drawing per diagram type, held as
// data (diagram/records.h) and looked up by the exact menu name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagram/records.h"

namespace velorin::diagram {

// The template drawn for `diagramType`, or nullptr for "Blank Triplot" and for
// any name that is not one of the diagram types (the match is exact: case and
// blanks count). The templates live for the whole run.
const ClassificationTemplate* templateFor(std::string_view diagramType);

// The seven diagram types in menu order, "Blank Triplot" first.
const std::vector<std::string>& diagramTypes();

}  // namespace velorin::diagram
