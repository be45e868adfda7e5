// The six classification templates checked as geometry: where the field
// names land once divided by their sums, on which side of the boundaries each
// stands, and where each boundary starts and ends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/templates/template_test_support.h"

namespace velorin::diagram {
namespace {

using namespace template_tests;

// ---------------------------------------------------------------------------
// Where the anchors land once divided by their sums

struct DrawnAt {
    const char* type;
    int label;  // 1-based
    TernaryTriple stored;
    TernaryTriple drawn;  // to three decimals
};

// clang-format off
const DrawnAt kDrawnAt[] = {
    {"Sandstone", 5, {210, 50, -20}, {0.875, 0.208, -0.083}},
    {"Sandstone", 6, {210, -20, 50}, {0.875, -0.083, 0.208}},
    {"Sandstone", 7, {480, -40, 70}, {0.941, -0.078, 0.137}},
    {"Sandstone (matrix<15%)", 3, {0.7, 0.08, 0.12}, {0.778, 0.089, 0.133}},
    {"Sandstone (matrix<15%)", 4, {0.7, 0.18, 0.02}, {0.778, 0.200, 0.022}},
    {"Sandstone (matrix<15%)", 5, {0.92, -0.03, 0.07}, {0.958, -0.031, 0.073}},
    {"Sandstone (15%<matrix<75%)", 3, {0.92, -0.03, 0.07}, {0.958, -0.031, 0.073}},
    {"Sandstone Provenance (QFL)", 2, {0.8, 0.16, -0.06}, {0.889, 0.178, -0.067}},
    {"Sandstone Provenance (QFL)", 3, {0.6, 0.3, -0.1}, {0.750, 0.375, -0.125}},
    {"Sandstone Provenance (QFL)", 4, {0.3, 0.65, -0.05}, {0.333, 0.722, -0.056}},
    {"Sandstone Provenance (QmFLt)", 1, {0.8, 0.16, -0.06}, {0.889, 0.178, -0.067}},
    {"Sandstone Provenance (QmFLt)", 2, {0.6, 0.3, -0.1}, {0.750, 0.375, -0.125}},
    {"Sandstone Provenance (QmFLt)", 3, {0.3, 0.65, -0.05}, {0.333, 0.722, -0.056}},
    {"Sandstone Provenance (QmFLt)", 5, {0.7, -0.04, 0.23}, {0.787, -0.045, 0.258}},
    {"Sandstone Provenance (QmFLt)", 6, {0.45, -0.02, 0.5}, {0.484, -0.022, 0.538}},
    {"Sandstone Provenance (QmFLt)", 7, {0.1, -0.02, 0.9}, {0.102, -0.020, 0.918}},
    {"Sandstone Provenance (QmFLt)", 9, {-0.05, 0.4, 0.6}, {-0.053, 0.421, 0.632}},
    {"Sandstone Provenance (QmFLt)", 11, {0.26, 0.45, 0.3}, {0.257, 0.446, 0.297}},
    {"Plutonic Rock", 1, {-0.075, 1.5, 0.05}, {-0.051, 1.017, 0.034}},
    {"Plutonic Rock", 2, {0.02, 1.5, 0.35}, {0.011, 0.802, 0.187}},
    {"Plutonic Rock", 3, {0.02, 1.5, 1.3}, {0.007, 0.532, 0.461}},
    {"Plutonic Rock", 4, {0.02, 1.5, 3.4}, {0.004, 0.305, 0.691}},
    {"Plutonic Rock", 5, {-0.055, 0.2, 0.85}, {-0.055, 0.201, 0.854}},
    {"Plutonic Rock", 6, {0.1, -0.005, 1.0}, {0.091, -0.005, 0.913}},
    {"Plutonic Rock", 7, {0.08, 0.3, 0.6}, {0.082, 0.306, 0.612}},
    {"Plutonic Rock", 11, {0.3, 0.75, -0.1}, {0.316, 0.789, -0.105}},
    {"Plutonic Rock", 17, {0.93, -0.01, 0.07}, {0.939, -0.010, 0.071}},
};
// clang-format on

TEST(TemplateAnchors, StoredTriplesAndWhereTheyAreDrawn) {
    for (const DrawnAt& d : kDrawnAt) {
        SCOPED_TRACE(std::string(d.type) + " label " + std::to_string(d.label));
        const FieldLabel& l = get(d.type).labels.at(size_t(d.label - 1));
        EXPECT_EQ(l.at, d.stored);
        const TernaryTriple n = normalised(l.at);
        EXPECT_NEAR(n.t, d.drawn.t, 5e-4);
        EXPECT_NEAR(n.l, d.drawn.l, 5e-4);
        EXPECT_NEAR(n.r, d.drawn.r, 5e-4);
    }
}

TEST(TemplateAnchors, EveryOtherLabelAddsUpToOne) {
    // The anchors listed above are the ones whose sum is not 1; all others are
    // drawn where they are stored.
    for (const std::string& type : kTemplateTypes) {
        const ClassificationTemplate& t = get(type.c_str());
        for (size_t i = 0; i < t.labels.size(); ++i) {
            bool listed = false;
            for (const DrawnAt& d : kDrawnAt) listed |= d.type == type && size_t(d.label - 1) == i;
            const TernaryTriple& p = t.labels[i].at;
            if (!listed) {
                EXPECT_NEAR(p.t + p.l + p.r, 1.0, 1e-12) << type << " label " << i + 1;
            }
        }
    }
}

// Which side of a boundary (taken as the whole line through its two ends) a
// label's anchor lands on, and in which zone of the plane.
enum class Side { LeftOf, RightOf, Above, Below };
struct Relation {
    Side side;
    int segment;  // 1-based
};
enum class Zone { Inside, BeyondLeftEdge, BeyondRightEdge, BelowBase, OnLeftEdge };

struct Landing {
    int label;  // 1-based
    Zone zone;
    double tMin = -1, tMax = 2;  // normalised height band
    std::vector<Relation> relations = {};
};

using enum Side;

bool holds(const Relation& rel, const ClassificationTemplate& t, const TernaryTriple& at) {
    const BoundarySegment& s = t.segments.at(size_t(rel.segment - 1));
    const Pt a = plane(s.from), b = plane(s.to), p = plane(at);
    switch (rel.side) {
    case LeftOf:
    case RightOf: {
        const double x = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
        return rel.side == LeftOf ? p.x < x : p.x > x;
    }
    case Above:
    case Below: {
        const double y = a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x);
        return rel.side == Below ? p.y < y : p.y > y;
    }
    }
    return false;
}

Zone zoneOf(const TernaryTriple& at) {
    const TernaryTriple n = normalised(at);
    if (n.t < 0) return Zone::BelowBase;
    if (n.l < 0) return Zone::BeyondRightEdge;
    if (n.r < 0) return Zone::BeyondLeftEdge;
    if (n.r == 0) return Zone::OnLeftEdge;
    return Zone::Inside;
}

struct LandingTable {
    const char* type;
    std::vector<Landing> landings;
};

// clang-format off
const LandingTable kLandings[] = {
    {"Sandstone",
     {{1, Zone::Inside, -1, 2, {{Below, 2}, {LeftOf, 4}}},
      {2, Zone::Inside, -1, 2, {{Below, 2}, {RightOf, 4}, {LeftOf, 3}}},
      {3, Zone::Inside, -1, 2, {{Below, 2}, {RightOf, 3}, {LeftOf, 5}}},
      {4, Zone::Inside, -1, 2, {{Below, 2}, {RightOf, 5}}},
      {5, Zone::BeyondLeftEdge, 0.75, 0.9},
      {6, Zone::BeyondRightEdge, 0.75, 0.9},
      {7, Zone::BeyondRightEdge, 0.9}}},
    {"Sandstone (matrix<15%)",
     {{1, Zone::Inside, -1, 2, {{LeftOf, 5}, {Below, 3}}},
      {2, Zone::Inside, -1, 2, {{RightOf, 5}, {Below, 4}}},
      {3, Zone::Inside, -1, 2, {{RightOf, 5}, {Above, 4}, {Below, 2}}},
      {4, Zone::Inside, -1, 2, {{LeftOf, 5}, {Above, 3}, {Below, 1}}},
      {5, Zone::BeyondRightEdge, 0.95}}},
    {"Sandstone (15%<matrix<75%)",
     {{1, Zone::Inside, -1, 2, {{LeftOf, 3}}},
      {2, Zone::Inside, -1, 2, {{RightOf, 3}}},
      {3, Zone::BeyondRightEdge, 0.95}}},
    {"Sandstone Provenance (QFL)",
     {{1, Zone::Inside, -1, 2, {{RightOf, 1}, {Above, 4}}},
      {2, Zone::BeyondLeftEdge, 0.82},
      {3, Zone::BeyondLeftEdge, 0.55, 0.8},
      {4, Zone::BeyondLeftEdge, -1, 0.516},
      {5, Zone::Inside, -1, 2, {{Below, 4}, {Above, 5}, {RightOf, 1}}},
      {6, Zone::Inside, -1, 2, {{Below, 5}, {RightOf, 2}, {LeftOf, 6}}},
      {7, Zone::Inside, -1, 2, {{RightOf, 6}}},
      {8, Zone::Inside, -1, 2, {{LeftOf, 1}, {Below, 3}}},
      {9, Zone::Inside, -1, 2, {{Below, 5}, {RightOf, 1}, {LeftOf, 6}}}}},
    {"Sandstone Provenance (QmFLt)",
     {{1, Zone::BeyondLeftEdge, 0.8},
      {2, Zone::BeyondLeftEdge, 0.57, 0.8},
      {3, Zone::BeyondLeftEdge, -1, 0.488},
      {4, Zone::Inside, -1, 2, {{LeftOf, 1}, {Below, 6}}},
      {5, Zone::BeyondRightEdge, 0.58},
      {6, Zone::BeyondRightEdge, 0.29, 0.58},
      {7, Zone::BeyondRightEdge, -1, 0.29},
      {8, Zone::Inside, -1, 2, {{RightOf, 2}, {Below, 3}, {LeftOf, 7}, {LeftOf, 4}}},
      {9, Zone::BelowBase, -1, 2, {{RightOf, 7}, {LeftOf, 4}}},
      {10, Zone::Inside, -1, 2, {{RightOf, 2}, {Below, 3}, {LeftOf, 7}}},
      {11, Zone::Inside, -1, 2, {{Above, 3}, {Below, 5}}},
      {12, Zone::Inside, -1, 2, {{Above, 5}, {RightOf, 1}, {LeftOf, 4}}},
      {13, Zone::Inside, -1, 2, {{RightOf, 2}, {Below, 3}, {LeftOf, 7}}}}},
    {"Plutonic Rock",
     {{1, Zone::BelowBase, -1, 2, {{LeftOf, 2}}},
      {2, Zone::Inside, 0, 0.05, {{RightOf, 2}, {LeftOf, 4}}},
      {3, Zone::Inside, 0, 0.05, {{RightOf, 4}, {LeftOf, 5}}},
      {4, Zone::Inside, 0, 0.05, {{RightOf, 5}, {LeftOf, 3}}},
      {5, Zone::BelowBase, -1, 2, {{RightOf, 5}, {LeftOf, 3}}},
      {6, Zone::BeyondRightEdge, 0.05, 0.2},
      {7, Zone::Inside, 0.05, 0.2, {{RightOf, 5}, {LeftOf, 3}}},
      {8, Zone::Inside, 0.05, 0.2, {{RightOf, 4}, {LeftOf, 5}}},
      {9, Zone::Inside, 0.05, 0.2, {{RightOf, 2}, {LeftOf, 4}}},
      {10, Zone::OnLeftEdge, 0.05, 0.2},
      {11, Zone::BeyondLeftEdge, 0.2, 0.6},
      {12, Zone::Inside, 0.2, 0.6, {{RightOf, 2}, {LeftOf, 4}}},
      {13, Zone::Inside, 0.2, 0.6, {{RightOf, 4}, {LeftOf, 5}}},
      {14, Zone::Inside, 0.2, 0.6, {{RightOf, 5}, {LeftOf, 3}}},
      {15, Zone::Inside, 0.2, 0.6, {{RightOf, 5}, {LeftOf, 3}}},
      {16, Zone::Inside, 0.6, 0.9},
      {17, Zone::BeyondRightEdge, 0.9}}},
};
// clang-format on

TEST(TemplateAnchors, EachFieldNameLandsInItsField) {
    for (const LandingTable& table : kLandings) {
        const ClassificationTemplate& t = get(table.type);
        EXPECT_EQ(table.landings.size(), t.labels.size()) << table.type << ": every label covered";
        for (const Landing& l : table.landings) {
            const FieldLabel& label = t.labels.at(size_t(l.label - 1));
            SCOPED_TRACE(std::string(table.type) + " label " + std::to_string(l.label));
            EXPECT_EQ(zoneOf(label.at), l.zone);
            const double tn = normalised(label.at).t;
            EXPECT_GT(tn, l.tMin);
            EXPECT_LT(tn, l.tMax);
            for (const Relation& rel : l.relations)
                EXPECT_TRUE(holds(rel, t, label.at)) << "side " << int(rel.side) << " of segment " << rel.segment;
        }
    }
}

TEST(TemplateAnchors, PlutonicLowestBandSpreadsOverThreeColumns) {
    const ClassificationTemplate& t = get("Plutonic Rock");
    struct Case {
        int label;
        double share, t;  // R/(L+R) and normalised T
    };
    for (const Case& c : {Case{2, 0.189, 0.011}, Case{3, 0.464, 0.007}, Case{4, 0.694, 0.004}}) {
        const TernaryTriple n = normalised(t.labels[size_t(c.label - 1)].at);
        EXPECT_NEAR(n.r / (n.l + n.r), c.share, 5e-4) << c.label;
        EXPECT_NEAR(n.t, c.t, 5e-4) << c.label;
    }
}

// ---------------------------------------------------------------------------
// Boundaries: where each segment starts and ends

// One end of a boundary: on an edge at a height, on the base at a share
// R/(L+R), or a point given outright (a junction inside the triangle).
struct End {
    enum Kind { LeftEdgeAtT, RightEdgeAtT, BaseAtShare, Point } kind;
    double value = 0;
    TernaryTriple point = {};
};
End leftEdge(double t) { return {End::LeftEdgeAtT, t}; }
End rightEdge(double t) { return {End::RightEdgeAtT, t}; }
End base(double share) { return {End::BaseAtShare, share}; }
End at(double t, double l, double r) { return {End::Point, 0, {t, l, r}}; }

::testing::AssertionResult endMatches(const TernaryTriple& p, const End& e) {
    const double eps = 1e-12;
    bool ok = false;
    switch (e.kind) {
    case End::LeftEdgeAtT: ok = p.r == 0 && std::abs(p.t - e.value) < eps; break;
    case End::RightEdgeAtT: ok = p.l == 0 && std::abs(p.t - e.value) < eps; break;
    case End::BaseAtShare: ok = p.t == 0 && std::abs(p.r / (p.l + p.r) - e.value) < eps; break;
    case End::Point: ok = p == e.point; break;
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.t << ", " << p.l << ", " << p.r << ")";
}

struct BoundaryTable {
    const char* type;
    std::vector<std::pair<End, End>> segments;
};

const BoundaryTable kBoundaries[] = {
    {"Sandstone",
     {{leftEdge(0.9), rightEdge(0.9)},
      {rightEdge(0.75), leftEdge(0.75)},
      {base(0.5), at(0.9, 0.05, 0.05)},
      {at(0.75, 0.19, 0.06), base(0.25)},
      {at(0.75, 0.06, 0.19), base(0.75)}}},
    {"Sandstone (matrix<15%)",
     {{leftEdge(0.95), at(0.91, 0.045, 0.045)},
      {rightEdge(0.95), at(0.91, 0.045, 0.045)},
      {leftEdge(0.75), at(0.5, 0.25, 0.25)},
      {rightEdge(0.75), at(0.5, 0.25, 0.25)},
      {at(0.91, 0.045, 0.045), base(0.5)}}},
    {"Sandstone (15%<matrix<75%)",
     {{leftEdge(0.95), at(0.91, 0.045, 0.045)},
      {rightEdge(0.95), at(0.91, 0.045, 0.045)},
      {at(0.91, 0.045, 0.045), base(0.5)}}},
    {"Sandstone Provenance (QFL)",
     {{rightEdge(0.97), at(0.18, 0.69, 0.13)},
      {at(0.18, 0.69, 0.13), base(0.15)},
      {leftEdge(0.55), at(0.516, 0.398, 0.086)},
      {at(0.516, 0.398, 0.086), rightEdge(0.25)},
      {at(0.3363, 0.1265, 0.5372), at(0.18, 0.69, 0.13)},
      {rightEdge(0.25), base(0.5)},
      {at(0.8, 0.15, 0.05), leftEdge(0.82)}}},
    {"Sandstone Provenance (QmFLt)",
     {{rightEdge(0.89), at(0.222, 0.58, 0.198)},
      {at(0.222, 0.58, 0.198), base(0.23)},
      {at(0.295, 0.158, 0.547), at(0.222, 0.58, 0.198)},
      {base(0.87), at(0.673, 0.188, 0.139)},
      {at(0.295, 0.158, 0.547), at(0.488, 0.352, 0.16)},
      {at(0.488, 0.352, 0.16), leftEdge(0.57)},
      {at(0.126, 0.142, 0.732), base(0.53)},
      {rightEdge(0.29), at(0.215, 0.15, 0.635)},
      {rightEdge(0.58), at(0.496, 0.173, 0.331)},
      {leftEdge(0.8), at(0.7355, 0.1351, 0.1294)}}},
    {"Plutonic Rock",
     {{leftEdge(0.6), rightEdge(0.6)},
      {base(0.1), at(0.6, 0.365, 0.035)},
      {base(0.9), at(0.6, 0.035, 0.365)},
      {base(0.35), at(0.6, 0.265, 0.135)},
      {base(0.65), at(0.6, 0.135, 0.265)},
      {leftEdge(0.2), rightEdge(0.2)},
      {leftEdge(0.05), rightEdge(0.05)},
      {rightEdge(0.9), leftEdge(0.9)}}},
};

TEST(TemplateBoundaries, EachSegmentRunsBetweenItsStoredEnds) {
    for (const BoundaryTable& table : kBoundaries) {
        const ClassificationTemplate& t = get(table.type);
        ASSERT_EQ(t.segments.size(), table.segments.size()) << table.type;
        for (size_t i = 0; i < table.segments.size(); ++i) {
            SCOPED_TRACE(std::string(table.type) + " segment " + std::to_string(i + 1));
            EXPECT_TRUE(endMatches(t.segments[i].from, table.segments[i].first));
            EXPECT_TRUE(endMatches(t.segments[i].to, table.segments[i].second));
        }
    }
}

TEST(TemplateBoundaries, LinesOfConstantDifferenceAndShiftingRatios) {
    // QFL 6 keeps R - T = 0.5 and QmFLt 8 keeps R - T = 0.42 along their length.
    const BoundarySegment& qfl6 = get("Sandstone Provenance (QFL)").segments[5];
    EXPECT_NEAR(qfl6.from.r - qfl6.from.t, 0.5, 1e-12);
    EXPECT_NEAR(qfl6.to.r - qfl6.to.t, 0.5, 1e-12);
    const BoundarySegment& qm8 = get("Sandstone Provenance (QmFLt)").segments[7];
    EXPECT_NEAR(qm8.from.r - qm8.from.t, 0.42, 1e-12);
    EXPECT_NEAR(qm8.to.r - qm8.to.t, 0.42, 1e-12);

    // QAP 2 to 5: at the top end the share lies 0.0125 further from 0.5.
    const ClassificationTemplate& qap = get("Plutonic Rock");
    for (int i : {1, 2, 3, 4}) {
        const BoundarySegment& s = qap.segments[size_t(i)];
        const double foot = s.from.r / (s.from.l + s.from.r);
        const double top = s.to.r / (s.to.l + s.to.r);
        EXPECT_NEAR(std::abs(top - 0.5) - std::abs(foot - 0.5), 0.0125, 1e-12) << i + 1;
    }
}

}  // namespace
}  // namespace velorin::diagram
