// Row types in which each template family writes what its fields need beyond
// the segments and labels: the gaps to close, the labels that name the field
// across a segment, and the letter-spaced labels that name groups of fields.
// Segment and label numbers count from 1, as in the template's own tables.
#pragma once

#include <span>

namespace velorin::diagram::rows {

enum class End { From, To };

// A segment end that stops beside another segment instead of on it. The gap is
// closed by a level piece (constant T) from the end to the point where the
// other segment passes at the same T.
struct ClosureRow {
    int segment;
    End end;
    int onto;
};

// A label that stands beside its field with a segment in between (the rotated
// "Tonalite" starts left of segment 3 and names the field right of it): it
// names the field across that segment, at the height of its anchor.
struct AcrossRow {
    int label;
    int segment;
};

// A letter-spaced label that names a group, and the labels of its fields.
struct GroupRow {
    int label;
    std::span<const int> members;
};

// Every label that is not a group label or a note names one field: the field
// its anchor stands in, or, for an anchor outside the triangle, the field
// straight across the edge it stands beyond (level with it beside a side edge,
// above it below the base); an AcrossRow moves the anchor on across one
// segment. A note (a title, a remark; no built-in template has one) names
// nothing.
struct FieldTable {
    std::span<const ClosureRow> closures;
    std::span<const AcrossRow> across;
    std::span<const GroupRow> groups;
    std::span<const int> notes = {};
};

}  // namespace velorin::diagram::rows
