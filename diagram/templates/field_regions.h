// Builds a template's fields from its drawing data and its field rows.
#pragma once

#include <stdexcept>
#include <string>

#include "diagram/records.h"
#include "diagram/templates/field_table.h"
#include "diagram/templates/fields.h"

namespace velorin::diagram {

// Why a template's rows do not make its fields. what() names the template;
// fault() says what is wrong alone ("labels 2 (\"Sand\") and 5 (\"Loam\")
// name one field").
class FieldsError : public std::logic_error {
public:
    FieldsError(const std::string& diagramType, const std::string& fault)
        : std::logic_error("the fields of \"" + diagramType + "\": " + fault), fault_(fault) {}
    const std::string& fault() const { return fault_; }

private:
    std::string fault_;
};

// The faces into which the template's segments, with their gaps closed, and
// the triangle's edges divide the triangle, each named by the one label that
// names it. Throws FieldsError when the rows do not make every face one named
// field, or when the fields do not cover the triangle.
TemplateFields buildFields(const ClassificationTemplate& tmpl, const rows::FieldTable& table);

}  // namespace velorin::diagram
