// Sandstone provenance after Dickinson et al. (1983): the Q-F-L and the
// Qm-F-Lt triangles. Several boundaries end beside, not exactly on, the line
// they meet; every segment is drawn between its own stored points.
#include "diagram/templates/families.h"
#include "diagram/templates/template_table.h"

namespace velorin::diagram::families {
namespace {

using namespace rows;

constexpr const char* kDickinsonCitation = "based on Dickinson et al., 1983";

// Labels both triangles draw, at the same triples (beyond the left edge, and
// the rotated block name left of the long boundary).
constexpr LabelRow kCretonInterior{{0.8, 0.16, -0.06}, "Creton\nInterior", 10, 0, byDefault};
constexpr LabelRow kTransitionalContinental{{0.6, 0.3, -0.1}, "Transitional\nContinental", 10, 0, byDefault};
constexpr LabelRow kBasementUplift{{0.3, 0.65, -0.05}, "Basement\nUplift", 10, 0, byDefault};
constexpr LabelRow kContinentalBlock{
    {0.4, 0.55, 0.05}, "C   o   n   t   i   n   e   n   t   a   l        B   l   o   c   k", 10, 63, byDefault};

// --- "Sandstone Provenance (QFL)" ------------------------------------------

// clang-format off
const SegmentRow kQFLSegments[] = {
    {{0.97, 0, 0.03}, {0.18, 0.69, 0.13}, solid},
    {{0.18, 0.69, 0.13}, {0, 0.85, 0.15}, dashed},
    {{0.55, 0.45, 0}, {0.516, 0.398, 0.086}, dashed},
    {{0.516, 0.398, 0.086}, {0.25, 0, 0.75}, solid},
    {{0.3363, 0.1265, 0.5372}, {0.18, 0.69, 0.13}, dashed},
    {{0.25, 0, 0.75}, {0, 0.5, 0.5}, dashed},  // R - T = 0.5
    {{0.8, 0.15, 0.05}, {0.82, 0.18, 0}, dashed},
};
// clang-format on

// clang-format off
const LabelRow kQFLLabels[] = {
    {{0.6, 0.2, 0.2}, "Recycled\nOrogenic", 10, 0, byDefault},
    kCretonInterior,
    kTransitionalContinental,
    kBasementUplift,
    {{0.33, 0.45, 0.22}, "Dissected\nArc", 10, 0, byDefault},
    {{0.07, 0.54, 0.39}, "Transitional\nArc", 10, 0, byDefault},
    {{0.07, 0.23, 0.7}, "Undissected\nArc", 10, 0, byDefault},
    kContinentalBlock,
    {{0.2, 0.4, 0.4}, "M    a    g    m    a    t    i    c             A    r    c", 10, 339,
     byDefault},
};
// clang-format on

// Segment 7 stops 0.0015 short of segment 1. The junction of segments 3 and 4
// lies as far left of segment 1, but segment 4 runs on across it, and the
// start of segment 5 overshoots segment 4: both close themselves.
const ClosureRow kQFLClosures[] = {{7, End::From, 1}};

constexpr int kQFLContinentalBlock[] = {2, 3, 4};  // label 8
constexpr int kQFLMagmaticArc[] = {5, 6, 7};       // label 9
const GroupRow kQFLGroups[] = {{8, kQFLContinentalBlock}, {9, kQFLMagmaticArc}};

// --- "Sandstone Provenance (QmFLt)" ----------------------------------------

// clang-format off
const SegmentRow kQmFLtSegments[] = {
    {{0.89, 0, 0.11}, {0.222, 0.58, 0.198}, solid},
    {{0.222, 0.58, 0.198}, {0, 0.77, 0.23}, dashed},
    {{0.295, 0.158, 0.547}, {0.222, 0.58, 0.198}, dashed},
    {{0, 0.13, 0.87}, {0.673, 0.188, 0.139}, solid},
    {{0.295, 0.158, 0.547}, {0.488, 0.352, 0.16}, solid},
    {{0.488, 0.352, 0.16}, {0.57, 0.43, 0}, dashed},
    {{0.126, 0.142, 0.732}, {0, 0.47, 0.53}, dashed},
    {{0.29, 0, 0.71}, {0.215, 0.15, 0.635}, dashed},  // R - T = 0.42
    {{0.58, 0, 0.42}, {0.496, 0.173, 0.331}, dashed},
    {{0.8, 0.2, 0}, {0.7355, 0.1351, 0.1294}, dashed},
};
// clang-format on

// clang-format off
const LabelRow kQmFLtLabels[] = {
    kCretonInterior,
    kTransitionalContinental,
    kBasementUplift,
    kContinentalBlock,
    {{0.7, -0.04, 0.23}, "Quartzose\nRecycled", 10, 0, byDefault},
    {{0.45, -0.02, 0.5}, "Transitional\nRecycled", 10, 0, byDefault},
    {{0.1, -0.02, 0.9}, "Lithic\nRecycled", 10, 0, byDefault},
    {{0.13, 0.31, 0.56},
     "R    e    c    y    c    l    e    d          O    r    o    g    e    n", 10, 300,
     byDefault},
    {{-0.05, 0.4, 0.6}, "Undissected\nArc", 10, 0, byDefault},
    {{0.12, 0.62, 0.26}, "Transitional\nArc", 10, 0, byDefault},
    {{0.26, 0.45, 0.3}, "Dissected Arc", 10, 6.5, byDefault},
    {{0.5, 0.28, 0.22}, "Mixed", 10, 0, byDefault},
    {{0.05, 0.41, 0.54}, "M    a    g    m    a    t    i    c          A    r    c", 10, 300,
     byDefault},
};
// clang-format on

// Segments 4, 7 and 10 stop short of the line they meet, and so does the
// common start of segments 5 and 3 (one closure serves both). The ends of
// segments 8 and 9 overshoot segment 4, and segment 5 crosses segment 1 just
// before it meets segment 6: those close themselves.
const ClosureRow kQmFLtClosures[] = {
    {4, End::To, 1},
    {5, End::From, 4},
    {7, End::From, 4},
    {10, End::To, 1},
};

constexpr int kQmFLtContinentalBlock[] = {1, 2, 3};  // label 4
constexpr int kQmFLtRecycledOrogen[] = {5, 6, 7};    // label 8
constexpr int kQmFLtMagmaticArc[] = {9, 10, 11};     // label 13
const GroupRow kQmFLtGroups[] = {{4, kQmFLtContinentalBlock}, {8, kQmFLtRecycledOrogen}, {13, kQmFLtMagmaticArc}};

}  // namespace

constinit const TemplateTable kDickinsonQFL{
    kQFLSegments, kQFLLabels, kDickinsonCitation, {kQFLClosures, {}, kQFLGroups}};
constinit const TemplateTable kDickinsonQmFLt{
    kQmFLtSegments, kQmFLtLabels, kDickinsonCitation, {kQmFLtClosures, {}, kQmFLtGroups}};

}  // namespace velorin::diagram::families
