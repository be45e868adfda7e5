// Hands the drawing-model records to the ternary facility.
#pragma once

#include "diagram/records.h"
#include "platform/ternary/figure.h"

namespace velorin::diagram {

// Segments in order, then the field labels in order, then the citation last.
void drawTemplate(ternary::Figure& figure, const ClassificationTemplate& tmpl);

// One set of markers in the figure's next cycle colour, with its legend label.
void drawPointSet(ternary::Figure& figure, const PointSet& points);

}  // namespace velorin::diagram
