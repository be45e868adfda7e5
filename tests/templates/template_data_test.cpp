// The six classification templates checked as data: which template each menu
// name gives, the rows each template draws and in which order, the texts,
// sizes, rotations and anchors, where the anchors land once divided by their
// sums, and on which side of the boundaries each field name stands.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "diagram/templates/templates.h"

namespace velorin::diagram {

void PrintTo(const TernaryTriple& p, std::ostream* os) { *os << "(" << p.t << ", " << p.l << ", " << p.r << ")"; }

namespace {

const ClassificationTemplate& get(const char* type) {
    const ClassificationTemplate* t = templateFor(type);
    if (!t) throw std::runtime_error(std::string("no template for ") + type);
    return *t;
}

// Plane frame of the triangle: L corner (0,0), R corner (1,0), T corner (1/2, √3/2).
struct Pt {
    double x, y;
};
Pt plane(const TernaryTriple& p) {
    const TernaryTriple n = normalised(p);
    return {n.r + n.t / 2, n.t * std::sqrt(3.0) / 2};
}

// A word spelt out with `inner` blanks between its letters, the words joined
// by `between` blanks.
std::string letterSpaced(const std::vector<std::string>& words, int inner, int between) {
    std::string out;
    for (size_t w = 0; w < words.size(); ++w) {
        if (w) out += std::string(between, ' ');
        for (size_t i = 0; i < words[w].size(); ++i) {
            if (i) out += std::string(inner, ' ');
            out += words[w][i];
        }
    }
    return out;
}

const std::vector<std::string> kTemplateTypes = {
    "Sandstone",
    "Sandstone (matrix<15%)",
    "Sandstone (15%<matrix<75%)",
    "Sandstone Provenance (QFL)",
    "Sandstone Provenance (QmFLt)",
    "Plutonic Rock",
};

// ---------------------------------------------------------------------------
// Lookup

TEST(TemplateLookup, EachTemplatedTypeGivesItsOwnTemplate) {
    std::vector<const ClassificationTemplate*> seen;
    for (const std::string& type : kTemplateTypes) {
        const ClassificationTemplate* t = templateFor(type);
        ASSERT_NE(t, nullptr) << type;
        EXPECT_EQ(t->diagramType, type);
        EXPECT_EQ(templateFor(type), t) << "the same template at every call";
        for (const auto* other : seen) EXPECT_NE(other, t) << type;
        seen.push_back(t);
    }
}

TEST(TemplateLookup, BlankTriplotAndNearMissesHaveNone) {
    for (const char* name : {"Blank Triplot", "", "sandstone", "Sandstone ", " Sandstone", "Plutonic rock",
                             "Sandstone (matrix < 15%)", "Sandstone Provenance(QFL)", "QFL"})
        EXPECT_EQ(templateFor(name), nullptr) << '"' << name << '"';
}

TEST(TemplateLookup, DiagramTypesInMenuOrder) {
    std::vector<std::string> expected{"Blank Triplot"};
    expected.insert(expected.end(), kTemplateTypes.begin(), kTemplateTypes.end());
    std::vector<std::string> names;
    for (const DiagramType& t : diagramTypes()) {
        names.emplace_back(t.name);
        EXPECT_EQ(findDiagramType(t.name), &t);
        EXPECT_EQ(t.drawing, templateFor(t.name)) << t.name;
    }
    EXPECT_EQ(names, expected);
}

// ---------------------------------------------------------------------------
// What every template has in common

TEST(TemplateCommon, ColoursOpacityAndCitation) {
    const TernaryTriple citationDrawnAt{-0.163, 0.698, 0.465};
    for (const std::string& type : kTemplateTypes) {
        SCOPED_TRACE(type);
        const ClassificationTemplate& t = get(type.c_str());
        for (const BoundarySegment& s : t.segments) {
            EXPECT_EQ(s.colour, "black");
            EXPECT_NEAR(s.from.t + s.from.l + s.from.r, 1.0, 1e-12) << "every end adds up to 1";
            EXPECT_NEAR(s.to.t + s.to.l + s.to.r, 1.0, 1e-12);
        }
        for (const FieldLabel& l : t.labels) {
            EXPECT_EQ(l.colour, "blue") << l.text;
            EXPECT_EQ(l.opacity, 0.5) << l.text;
            EXPECT_GT(l.at.t + l.at.l + l.at.r, 0) << l.text;
        }
        EXPECT_EQ(t.citation.colour, "grey");
        EXPECT_EQ(t.citation.size, 10);
        EXPECT_EQ(t.citation.opacity, 0.5);
        EXPECT_EQ(t.citation.rotation, 0);
        EXPECT_EQ(t.citation.anchor, TextAnchor::Default);
        EXPECT_EQ(t.citation.at, (TernaryTriple{-0.14, 0.6, 0.4}));
        const TernaryTriple n = normalised(t.citation.at);
        EXPECT_NEAR(n.t, citationDrawnAt.t, 5e-4);
        EXPECT_NEAR(n.l, citationDrawnAt.l, 5e-4);
        EXPECT_NEAR(n.r, citationDrawnAt.r, 5e-4);
    }
}

struct Overview {
    const char* type;
    size_t segments, labels;
    std::vector<int> dashed;  // 1-based segment numbers
    const char* citation;
    AxisTitles titles;
};

// clang-format off
const Overview kOverview[] = {
    {"Sandstone", 5, 7, {}, "based on Folk, 1968", {"Quartz", "Feldspar", "Rock fragments"}},
    {"Sandstone (matrix<15%)", 5, 5, {}, "based on Pettijohn, 1975",
     {"Quartz", "Feldspar", "Rock fragments"}},
    {"Sandstone (15%<matrix<75%)", 3, 3, {}, "based on Pettijohn, 1975",
     {"Quartz", "Feldspar", "Rock fragments"}},
    {"Sandstone Provenance (QFL)", 7, 9, {2, 3, 5, 6, 7}, "based on Dickinson et al., 1983",
     {"Q", "F", "L"}},
    {"Sandstone Provenance (QmFLt)", 10, 13, {2, 3, 6, 7, 8, 9, 10},
     "based on Dickinson et al., 1983", {"Qm", "F", "Lt"}},
    {"Plutonic Rock", 8, 17, {}, "based on Streckeisen, 1976",
     {"Quartz", "Alkali Feldspar", "Plagioclase Feldspar"}},
};
// clang-format on

TEST(TemplateCommon, CountsDashesCitationAndTitles) {
    for (const Overview& o : kOverview) {
        SCOPED_TRACE(o.type);
        const ClassificationTemplate& t = get(o.type);
        EXPECT_EQ(t.segments.size(), o.segments);
        EXPECT_EQ(t.labels.size(), o.labels);
        EXPECT_EQ(t.citation.text, o.citation);
        EXPECT_EQ(t.titles, o.titles);
        std::vector<int> dashed;
        for (size_t i = 0; i < t.segments.size(); ++i)
            if (t.segments[i].style == LineStyle::Dashed) dashed.push_back(int(i) + 1);
        EXPECT_EQ(dashed, o.dashed);
    }
}

// ---------------------------------------------------------------------------
// Field names: text, size, rotation and anchor, in drawing order

struct LabelSpec {
    std::string text;
    double size;
    double rotation;
    TextAnchor anchor;
};
constexpr TextAnchor D = TextAnchor::Default;
constexpr TextAnchor C = TextAnchor::Centred;

const std::string kContinentalBlock = letterSpaced({"Continental", "Block"}, 3, 8);

struct LabelTable {
    const char* type;
    std::vector<LabelSpec> labels;
};

// clang-format off
const LabelTable kLabelTables[] = {
    {"Sandstone",
     {{"Arkose", 12, 0, D},
      {"Lithic Arkose", 12, 0, D},
      {"Feldspathic\nLitharenite", 12, 0, D},
      {"Litharenite", 12, 0, D},
      {"Subarkose", 12, 0, C},
      {"Sublitharenite", 12, 0, C},
      {"Quartzarenite", 12, 0, C}}},
    {"Sandstone (matrix<15%)",
     {{"Arkosic Arenite", 10, 0, D},
      {"Lithic Arenite", 10, 0, D},
      {"Sub-\nLitharenite", 10, 0, D},
      {"Sub-\nArkose", 10, 0, D},
      {"Qtz\nArenite", 10, 0, D}}},
    {"Sandstone (15%<matrix<75%)",
     {{"Feldspathic wacke", 10, 0, D}, {"Lithic wacke", 10, 0, D}, {"Qtz\nwacke", 10, 0, D}}},
    {"Sandstone Provenance (QFL)",
     {{"Recycled\nOrogenic", 10, 0, D},
      {"Creton\nInterior", 10, 0, D},
      {"Transitional\nContinental", 10, 0, D},
      {"Basement\nUplift", 10, 0, D},
      {"Dissected\nArc", 10, 0, D},
      {"Transitional\nArc", 10, 0, D},
      {"Undissected\nArc", 10, 0, D},
      {kContinentalBlock, 10, 63, D},
      {letterSpaced({"Magmatic", "Arc"}, 4, 13), 10, 339, D}}},
    {"Sandstone Provenance (QmFLt)",
     {{"Creton\nInterior", 10, 0, D},
      {"Transitional\nContinental", 10, 0, D},
      {"Basement\nUplift", 10, 0, D},
      {kContinentalBlock, 10, 63, D},
      {"Quartzose\nRecycled", 10, 0, D},
      {"Transitional\nRecycled", 10, 0, D},
      {"Lithic\nRecycled", 10, 0, D},
      {letterSpaced({"Recycled", "Orogen"}, 4, 10), 10, 300, D},
      {"Undissected\nArc", 10, 0, D},
      {"Transitional\nArc", 10, 0, D},
      {"Dissected Arc", 10, 6.5, D},
      {"Mixed", 10, 0, D},
      {letterSpaced({"Magmatic", "Arc"}, 4, 10), 10, 300, D}}},
    {"Plutonic Rock",
     {{"Alkali Feldspar\nSyenite", 10, 0, D},
      {"Syenite", 10, 0, D},
      {"Monzonite", 10, 0, D},
      {"Monzodiorite /\nMonzogabbro", 10, 0, D},
      {"Diorite/Gaabbro/\nAnorthosite", 10, 0, D},
      {"Qtz Diorite/\nQtz Gaabbro/\nQtz Anorthosite", 10, 0, D},
      {"Qtz Monzodiorite/\nQtz Monzogaabbro/", 10, 0, D},
      {"Qtz Monzonite", 10, 0, D},
      {"Qtz Syenite", 10, 0, D},
      {"Alkali Feldspar\nQtz Syenite", 10, 0, D},
      {"Alkali Feldspar\nGranite", 10, 0, D},
      {"Syeno-\ngranite", 10, 0, D},
      {"Monzo-\ngranite", 10, 0, D},
      {"Grano-\ndiorite", 10, 0, D},
      {"Tonalite", 10, -65, D},
      {"Qtz-rich\ngranitoid", 10, 0, D},
      {"Quartzolite", 10, 0, D}}},
};
// clang-format on

TEST(TemplateLabels, TextSizeRotationAnchorInDrawingOrder) {
    for (const LabelTable& table : kLabelTables) {
        SCOPED_TRACE(table.type);
        const ClassificationTemplate& t = get(table.type);
        ASSERT_EQ(t.labels.size(), table.labels.size());
        for (size_t i = 0; i < table.labels.size(); ++i) {
            SCOPED_TRACE("label " + std::to_string(i + 1));
            EXPECT_EQ(t.labels[i].text, table.labels[i].text);
            EXPECT_EQ(t.labels[i].size, table.labels[i].size);
            EXPECT_EQ(t.labels[i].rotation, table.labels[i].rotation);
            EXPECT_EQ(t.labels[i].anchor, table.labels[i].anchor);
        }
    }
}

TEST(TemplateLabels, LetterSpacedLabelsKeepEveryBlank) {
    struct Case {
        const char* type;
        int label;  // 1-based
        size_t length;
        size_t blanksBetweenWords;
    };
    // clang-format off
    const Case cases[] = {
        {"Sandstone Provenance (QFL)", 8, 66, 8},
        {"Sandstone Provenance (QmFLt)", 4, 66, 8},
        {"Sandstone Provenance (QFL)", 9, 60, 13},
        {"Sandstone Provenance (QmFLt)", 8, 72, 10},
        {"Sandstone Provenance (QmFLt)", 13, 57, 10},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string& text = get(c.type).labels[size_t(c.label - 1)].text;
        SCOPED_TRACE(std::string(c.type) + " label " + std::to_string(c.label));
        EXPECT_EQ(text.size(), c.length);
        EXPECT_NE(text.front(), ' ');
        EXPECT_NE(text.back(), ' ');
        const size_t gap = text.find(std::string(c.blanksBetweenWords, ' '));
        ASSERT_NE(gap, std::string::npos);
        EXPECT_NE(text[gap + c.blanksBetweenWords], ' ') << "exactly that many blanks";
        EXPECT_NE(text[gap - 1], ' ');
    }
}

TEST(TemplateLabels, DickinsonSharedLabelsAreTheSameRows) {
    const ClassificationTemplate& qfl = get("Sandstone Provenance (QFL)");
    const ClassificationTemplate& qmflt = get("Sandstone Provenance (QmFLt)");
    const std::pair<int, int> shared[] = {{2, 1}, {3, 2}, {4, 3}, {8, 4}};
    for (auto [a, b] : shared) EXPECT_EQ(qfl.labels[size_t(a - 1)], qmflt.labels[size_t(b - 1)]);
    EXPECT_EQ(qfl.citation, qmflt.citation);
    // Same texts elsewhere, but not the same rows.
    EXPECT_NE(qfl.labels[5].at, qmflt.labels[9].at);  // "Transitional\nArc"
    EXPECT_NE(qfl.labels[6].at, qmflt.labels[8].at);  // "Undissected\nArc"
    for (const BoundarySegment& s : qfl.segments)
        for (const BoundarySegment& u : qmflt.segments) EXPECT_NE(s, u) << "no shared segment";
}

TEST(TemplateLabels, PettijohnRangesShareTriplesWithOtherTexts) {
    const ClassificationTemplate& low = get("Sandstone (matrix<15%)");
    const ClassificationTemplate& high = get("Sandstone (15%<matrix<75%)");
    const std::pair<int, int> sameSpot[] = {{1, 1}, {2, 2}, {5, 3}};
    for (auto [a, b] : sameSpot) {
        EXPECT_EQ(low.labels[size_t(a - 1)].at, high.labels[size_t(b - 1)].at);
        EXPECT_NE(low.labels[size_t(a - 1)].text, high.labels[size_t(b - 1)].text);
    }
    EXPECT_EQ(low.segments[0], high.segments[0]);
    EXPECT_EQ(low.segments[1], high.segments[1]);
    EXPECT_EQ(low.segments[4], high.segments[2]) << "the median below the chevron";
}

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
