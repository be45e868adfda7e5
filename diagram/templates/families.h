// The drawing data of each template, defined by its family's source. The
// diagram-type table (templates.cpp) gives each its name, axis titles and hint.
#pragma once

#include "diagram/templates/template_table.h"

namespace velorin::diagram::families {

// composition.cpp: sandstone composition
extern const rows::TemplateTable kFolk;
extern const rows::TemplateTable kPettijohnLowMatrix;   // matrix below 15 %
extern const rows::TemplateTable kPettijohnHighMatrix;  // matrix from 15 % to 75 %

// provenance.cpp: sandstone provenance
extern const rows::TemplateTable kDickinsonQFL;
extern const rows::TemplateTable kDickinsonQmFLt;

// plutonic.cpp: plutonic rocks
extern const rows::TemplateTable kStreckeisenQAP;

}  // namespace velorin::diagram::families
