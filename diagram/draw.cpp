#include "diagram/draw.h"

namespace velorin::diagram {
namespace {

ternary::Triple toFacility(const TernaryTriple& p) { return {p.t, p.l, p.r}; }

ternary::LineStyle toFacility(LineStyle s) {
    return s == LineStyle::Dashed ? ternary::LineStyle::Dashed : ternary::LineStyle::Solid;
}

ternary::Anchor toFacility(TextAnchor a) {
    return a == TextAnchor::Centred ? ternary::Anchor::Centred : ternary::Anchor::Default;
}

void place(ternary::Figure& figure, const FieldLabel& label) {
    figure.placeText(toFacility(label.at), QString::fromStdString(label.text), QString::fromStdString(label.colour),
                     label.size, label.opacity, label.rotation, toFacility(label.anchor));
}

}  // namespace

void drawTemplate(ternary::Figure& figure, const ClassificationTemplate& tmpl) {
    for (const BoundarySegment& s : tmpl.segments)
        figure.drawSegment(toFacility(s.from), toFacility(s.to), QString::fromStdString(s.colour), toFacility(s.style));
    for (const FieldLabel& label : tmpl.labels) place(figure, label);
    place(figure, tmpl.citation);
}

void drawPointSet(ternary::Figure& figure, const PointSet& points) {
    figure.drawPointSet(points.t, points.l, points.r, QString::fromStdString(points.label), points.markerSize);
}

}  // namespace velorin::diagram
