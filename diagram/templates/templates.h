// The diagram types, one row each: the menu name, the classification template
// drawn for it (drawings held as data, diagram/records.h), its axis titles and
// the hint its pick attaches to the diagram-type menu. The seven built-in
// types come first; templates read from files (template_file.h) follow, in
// name order. The menu, the selection handler and the Plot command all walk
// this table and cannot tell a file's template from a built-in one.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "diagram/records.h"
#include "diagram/templates/field_table.h"
#include "diagram/templates/fields.h"
#include "diagram/templates/template_file.h"

namespace velorin::diagram {

struct DiagramType {
    std::string_view name;                  // exactly as the menu shows it
    const ClassificationTemplate* drawing;  // nullptr: "Blank Triplot" draws none
    std::string_view hint;                  // empty: the pick attaches no tooltip
};

// Menu order, "Blank Triplot" first. The templates, their fields and hints
// live for the whole run; the span and the rows' addresses until the next
// useFileTemplates.
std::span<const DiagramType> diagramTypes();

// Whether `name` is one of the seven built-in types.
bool isBuiltInType(std::string_view name);

// Puts `templates` after the built-in types, in name order, in place of the
// file templates put there before (none at first). Throws
// std::invalid_argument, changing nothing, when a name is a built-in type's
// or comes twice. Start-up calls it once, before the menu is made.
void useFileTemplates(std::vector<TemplateFile> templates);

// The row named exactly `name` (case and blanks count), or nullptr.
const DiagramType* findDiagramType(std::string_view name);

// The template drawn for `name`, or nullptr for "Blank Triplot" and for any
// name that is not a diagram type.
const ClassificationTemplate* templateFor(std::string_view name);

// The fields of the template drawn for `name`, or nullptr where templateFor
// gives none. Built on first use and kept for the whole run.
const TemplateFields* fieldsFor(std::string_view name);

// The rows the fields of `name` are built with beyond its segments and labels
// (gaps, labels across a segment, groups, notes); nothing where templateFor
// gives no template.
std::optional<rows::FieldTable> fieldRowsFor(std::string_view name);

}  // namespace velorin::diagram
