// Sandstone composition: quartz at the apex, feldspar bottom left, rock
// fragments bottom right. Folk (1968) and the two matrix ranges of
// Pettijohn (1975).
#include "diagram/templates/families.h"
#include "diagram/templates/template_table.h"

namespace velorin::diagram::families {
namespace {

using namespace rows;

// --- "Sandstone" (Folk) ----------------------------------------------------

// clang-format off
const SegmentRow kFolkSegments[] = {
    {{0.9, 0.1, 0}, {0.9, 0, 0.1}, solid},             // T = 0.9
    {{0.75, 0, 0.25}, {0.75, 0.25, 0}, solid},         // T = 0.75
    {{0, 0.5, 0.5}, {0.9, 0.05, 0.05}, solid},         // median, base to segment 1
    {{0.75, 0.19, 0.06}, {0, 0.75, 0.25}, solid},      // segment 2 down to L:R = 3:1
    {{0.75, 0.06, 0.19}, {0, 0.25, 0.75}, solid},      // mirror of the one above
};
// clang-format on

// The last three sum to 240, 240 and 510 and are centred beyond the edges.
const LabelRow kFolkLabels[] = {
    {{0.05, 0.9, 0.05}, "Arkose", 12, 0, byDefault},
    {{0.05, 0.68, 0.27}, "Lithic Arkose", 12, 0, byDefault},
    {{0.02, 0.45, 0.53}, "Feldspathic\nLitharenite", 12, 0, byDefault},
    {{0.05, 0.2, 0.75}, "Litharenite", 12, 0, byDefault},
    {{210, 50, -20}, "Subarkose", 12, 0, centred},
    {{210, -20, 50}, "Sublitharenite", 12, 0, centred},
    {{480, -40, 70}, "Quartzarenite", 12, 0, centred},
};

// --- Pettijohn: rows both matrix ranges draw ---------------------------------

constexpr TernaryTriple kChevronTip{0.91, 0.045, 0.045};
constexpr SegmentRow kChevronLeft{{0.95, 0.05, 0}, kChevronTip, solid};
constexpr SegmentRow kChevronRight{{0.95, 0, 0.05}, kChevronTip, solid};
constexpr SegmentRow kMedianBelowChevron{kChevronTip, {0, 0.5, 0.5}, solid};

// Field-name spots: left of the median, right of it, beyond the right edge.
constexpr TernaryTriple kFeldspathicSide{0.125, 0.75, 0.125};
constexpr TernaryTriple kLithicSide{0.12, 0.3, 0.58};
constexpr TernaryTriple kQuartzCap{0.92, -0.03, 0.07};

constexpr const char* kPettijohnCitation = "based on Pettijohn, 1975";

// --- "Sandstone (matrix<15%)" ----------------------------------------------

// clang-format off
const SegmentRow kLowMatrixSegments[] = {
    kChevronLeft,
    kChevronRight,
    {{0.75, 0.25, 0}, {0.5, 0.25, 0.25}, solid},  // L = 0.25
    {{0.75, 0, 0.25}, {0.5, 0.25, 0.25}, solid},  // R = 0.25
    kMedianBelowChevron,
};
// clang-format on

const LabelRow kLowMatrixLabels[] = {
    {kFeldspathicSide, "Arkosic Arenite", 10, 0, byDefault},
    {kLithicSide, "Lithic Arenite", 10, 0, byDefault},
    {{0.7, 0.08, 0.12}, "Sub-\nLitharenite", 10, 0, byDefault},
    {{0.7, 0.18, 0.02}, "Sub-\nArkose", 10, 0, byDefault},
    {kQuartzCap, "Qtz\nArenite", 10, 0, byDefault},
};

// --- "Sandstone (15%<matrix<75%)" ------------------------------------------

const SegmentRow kHighMatrixSegments[] = {
    kChevronLeft,
    kChevronRight,
    kMedianBelowChevron,
};

const LabelRow kHighMatrixLabels[] = {
    {kFeldspathicSide, "Feldspathic wacke", 10, 0, byDefault},
    {kLithicSide, "Lithic wacke", 10, 0, byDefault},
    {kQuartzCap, "Qtz\nwacke", 10, 0, byDefault},
};

}  // namespace

constinit const TemplateTable kFolk{kFolkSegments, kFolkLabels, "based on Folk, 1968"};
constinit const TemplateTable kPettijohnLowMatrix{kLowMatrixSegments, kLowMatrixLabels, kPettijohnCitation};
constinit const TemplateTable kPettijohnHighMatrix{kHighMatrixSegments, kHighMatrixLabels, kPettijohnCitation};

}  // namespace velorin::diagram::families
