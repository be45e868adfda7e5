// Builds a template's fields from its drawing data and its field rows.
#pragma once

#include "diagram/records.h"
#include "diagram/templates/field_table.h"
#include "diagram/templates/fields.h"

namespace velorin::diagram {

// The faces into which the template's segments, with their gaps closed, and
// the triangle's edges divide the triangle, each named by the one label that
// names it. Throws std::logic_error when the rows do not make every face one
// named field, or when the fields do not cover the triangle.
TemplateFields buildFields(const ClassificationTemplate& tmpl, const rows::FieldTable& table);

}  // namespace velorin::diagram
