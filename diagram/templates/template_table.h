// Row types in which the template tables are written, and the one function
// that turns a table into a ClassificationTemplate. The family sources write
// their tables in them; the diagram-type table (templates.cpp) builds them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "diagram/records.h"
#include "diagram/templates/field_table.h"

namespace velorin::diagram::rows {

// Colours and opacity common to every template text and line.
inline constexpr const char* kSegmentColour = "black";
inline constexpr const char* kFieldNameColour = "blue";
inline constexpr const char* kCitationColour = "grey";
inline constexpr double kTextOpacity = 0.5;
inline constexpr double kCitationSize = 10;  // points

// Every template puts its citation at the same spot below the base.
inline constexpr TernaryTriple kCitationAt{-0.14, 0.6, 0.4};

inline constexpr LineStyle solid = LineStyle::Solid;
inline constexpr LineStyle dashed = LineStyle::Dashed;
inline constexpr TextAnchor byDefault = TextAnchor::Default;
inline constexpr TextAnchor centred = TextAnchor::Centred;

struct SegmentRow {
    TernaryTriple from;
    TernaryTriple to;
    LineStyle style;
};

// A field name: always blue at the template opacity.
struct LabelRow {
    TernaryTriple at;
    const char* text;
    double size;      // points
    double rotation;  // degrees counter-clockwise
    TextAnchor anchor;
};

// One template's drawing data. Its name and axis titles are not here: the
// diagram-type table (templates.cpp) gives them, once for each type.
struct TemplateTable {
    std::span<const SegmentRow> segments;  // drawing order
    std::span<const LabelRow> labels;      // drawing order
    const char* citation;                  // drawn last, at kCitationAt
    FieldTable fields = {};                // what the fields need beyond segments and labels
};

inline ClassificationTemplate build(std::string_view diagramType, const AxisTitles& titles,
                                    const TemplateTable& table) {
    ClassificationTemplate out;
    out.diagramType = diagramType;
    out.titles = titles;
    for (const SegmentRow& s : table.segments) out.segments.push_back({s.from, s.to, kSegmentColour, s.style});
    for (const LabelRow& l : table.labels)
        out.labels.push_back({l.at, l.text, kFieldNameColour, l.size, kTextOpacity, l.rotation, l.anchor});
    out.citation = {kCitationAt, table.citation, kCitationColour, kCitationSize, kTextOpacity, 0, TextAnchor::Default};
    return out;
}

}  // namespace velorin::diagram::rows
