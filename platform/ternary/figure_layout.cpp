// Laying out a figure at one size: template texts, ticks and their labels,
// axis titles, the largest triangle that fits with all of them, and the legend.
#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "platform/ternary/figure.h"
#include "platform/ternary/figure_plan.h"
#include "platform/ternary/figure_units.h"
#include "platform/ternary/legend_placement.h"
#include "platform/ternary/text_block.h"

namespace velorin::ternary {

namespace {

// Lengths in points.
constexpr double kFigurePadPt = 5;       // free border around everything drawn
constexpr double kTickLabelPt = 10;      // tick labels
constexpr double kTickLabelPadPt = 3.5;  // tick end to its label
constexpr double kTitlePadPt = 5;        // corner to its axis title
// Rounds of leaving out tick labels under template texts.
constexpr int kTickLabelRounds = 3;
// Rounds of moving base titles clear of other texts.
constexpr int kTitleRounds = 4;
// The fit walks down from the largest conceivable edge in steps of this
// fraction of it, fine enough that the bisection after it has little to do.
constexpr double kFitSteps = 256;
// Halvings of the last step: 2^-30 of a step is far below a pixel.
constexpr int kFitBisections = 30;

// Half the extent of a w x h box along the unit direction d.
double support(QSizeF size, QPointF d) {
    return std::abs(d.x()) * size.width() / 2 + std::abs(d.y()) * size.height() / 2;
}

// Ticks every 0.1; 0.2, 0.4, 0.6 and 0.8 are major and labelled. T is read
// along the left edge, L along the base, R along the right edge: each
// increases clockwise round the triangle.
std::vector<Tick> ticks() {
    std::vector<Tick> out;
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 1; i <= 9; ++i) {
            const double v = i / 10.0;
            Tick tick;
            tick.value = v;
            tick.major = i % 2 == 0;
            tick.axis = axis;
            if (axis == 0) {  // T on the left edge, ticks pointing left along t = v
                tick.frame = QPointF(v / 2, v * kSqrt3Half);
                tick.dir = QPointF(-1, 0);
            } else if (axis == 1) {  // L on the base, along l = v (down and right)
                tick.frame = QPointF(1 - v, 0);
                tick.dir = QPointF(0.5, kSqrt3Half);
            } else {  // R on the right edge, along r = v (up and right)
                tick.frame = QPointF(v + (1 - v) / 2, (1 - v) * kSqrt3Half);
                tick.dir = QPointF(0.5, -kSqrt3Half);
            }
            out.push_back(tick);
        }
    }
    return out;
}

// Extent of everything that must lie inside the figure, for a triangle of
// edge `side` with its left corner at (0, 0).
struct Extent {
    double left, top, right, bottom;
};

Extent extentAt(double side, const std::vector<QPointF>& points, const std::vector<const PlacedText*>& boxes) {
    Extent e{0, -side * kSqrt3Half, side, 0};
    auto grow = [&](double x0, double y0, double x1, double y1) {
        e.left = std::min(e.left, x0);
        e.top = std::min(e.top, y0);
        e.right = std::max(e.right, x1);
        e.bottom = std::max(e.bottom, y1);
    };
    for (const QPointF& p : points) {
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            grow(side * p.x(), -side * p.y(), side * p.x(), -side * p.y());
    }
    for (const PlacedText* t : boxes) {
        const double ax = side * t->frame.x(), ay = -side * t->frame.y();
        if (!std::isfinite(ax) || !std::isfinite(ay)) continue;
        grow(ax + t->box.left(), ay + t->box.top(), ax + t->box.right(), ay + t->box.bottom());
    }
    return e;
}

// The largest edge up to `most` (at least 1) for which `fits` holds: walk
// down from `most`, then narrow the last step by bisection.
template <typename Fits>
double largestFittingSide(double most, const Fits& fits) {
    double side = most, step = std::max(1.0, most / kFitSteps);
    while (side > 1 && !fits(side)) side -= step;
    side = std::max(side, 1.0);
    if (fits(side) && side < most) {
        double lo = side, hi = std::min(most, side + step);
        for (int i = 0; i < kFitBisections; ++i) {
            const double mid = (lo + hi) / 2;
            (fits(mid) ? lo : hi) = mid;
        }
        side = lo;
    }
    return side;
}

}  // namespace

// Builds the plan in the order its parts depend on each other: texts first,
// then the fit that makes room for them, then the rounds that clear overlaps,
// and the legend last, where it covers least of all that.
class Figure::PlanBuilder {
public:
    PlanBuilder(const Figure& figure, QSize size);
    Plan build();

private:
    void placeTemplateTexts();
    void placeTickLabels();
    void placeTitles();
    void fit();
    void leaveOutCoveredTickLabels();
    void dropBaseTitles();
    double overlapBelow(const QRectF& title) const;
    void placeLegend();

    const Figure& figure_;
    Plan plan_;
    std::vector<QPointF> segmentEnds_;  // they must fit as well as the texts
    double titleDrop_[3] = {0, 0, 0};   // extra drop of each title, in pixels
};

Figure::PlanBuilder::PlanBuilder(const Figure& figure, QSize size) : figure_(figure) {
    plan_.size = QSizeF(std::max(size.width(), 1), std::max(size.height(), 1));
    for (const Segment& s : figure_.segments_) {
        segmentEnds_.push_back(s.from);
        segmentEnds_.push_back(s.to);
    }
}

Figure::Plan Figure::PlanBuilder::build() {
    placeTemplateTexts();
    placeTickLabels();
    placeTitles();
    fit();
    leaveOutCoveredTickLabels();
    dropBaseTitles();
    // The legend: framed entries, placed where it covers least.
    if (figure_.legendShown()) {
        plan_.legendBox = makeLegendBox(figure_.legendEntries());
        placeLegend();
    }
    return std::move(plan_);
}

// Texts of the template, relative to their anchors.
void Figure::PlanBuilder::placeTemplateTexts() {
    for (const Text& t : figure_.texts_) {
        PlacedText p;
        p.frame = t.at;
        p.block = makeBlock(t.text, t.sizePt, t.anchor == Anchor::Centred);
        p.rotationDeg = t.rotationDeg;
        p.colour = t.colour;
        p.opacity = t.opacity;
        place(p, t.anchor);
        plan_.texts.push_back(std::move(p));
    }
}

// Tick labels beyond the ends of the major ticks, along the tick direction.
void Figure::PlanBuilder::placeTickLabels() {
    plan_.ticks = ticks();
    for (const Tick& tick : plan_.ticks) {
        if (!tick.major) continue;
        PlacedText p;
        p.frame = tick.frame;
        p.block = makeBlock(QString::number(tick.value, 'f', 1), kTickLabelPt, true);
        const double reach = px(kMajorTickPt + kTickLabelPadPt) + support(p.block.rect().size(), tick.dir);
        centreAt(p, tick.dir * reach);
        plan_.tickLabels.push_back({std::move(p), tick.axis, tick.value});
    }
}

// Axis titles at their corners: the top one above the top corner, the base
// ones centred below theirs, each lowered by its drop.
void Figure::PlanBuilder::placeTitles() {
    plan_.titles.clear();
    if (!figure_.hasTitles_) return;
    const QPointF corners[3] = {kTopCorner, kLeftCorner, kRightCorner};
    for (int i = 0; i < 3; ++i) {
        PlacedText p;
        p.frame = corners[i];
        p.block = makeBlock(figure_.titles_[i], figure_.titleSizePt_, true);
        const QSizeF b = p.block.rect().size();
        const double pad = px(kTitlePadPt);
        QPointF centre;
        if (i == 0)
            centre = QPointF(0, -pad - b.height() / 2);
        else
            centre = QPointF(0, pad + b.height() / 2);
        centreAt(p, centre + QPointF(0, titleDrop_[i]));
        plan_.titles.push_back(std::move(p));
    }
}

// The largest triangle with which segment ends, points outside the triangle
// and every text fit inside the figure's padding, centred in the figure.
void Figure::PlanBuilder::fit() {
    std::vector<const PlacedText*> boxes;
    for (const auto* list : {&plan_.texts, &plan_.titles})
        for (const PlacedText& p : *list) boxes.push_back(&p);
    for (const TickLabelText& label : plan_.tickLabels) boxes.push_back(&label.text);
    const double pad = px(kFigurePadPt);
    const double room[2] = {plan_.size.width() - 2 * pad, plan_.size.height() - 2 * pad};
    auto fits = [&](double side) {
        const Extent e = extentAt(side, segmentEnds_, boxes);
        return e.right - e.left <= room[0] && e.bottom - e.top <= room[1];
    };
    const double most = std::max(1.0, std::min(room[0], room[1] / kSqrt3Half));
    const double side = largestFittingSide(most, fits);
    plan_.side = side;
    const Extent e = extentAt(side, segmentEnds_, boxes);
    plan_.origin = QPointF((plan_.size.width() - (e.right - e.left)) / 2 - e.left,
                           (plan_.size.height() - (e.bottom - e.top)) / 2 - e.top);
}

// A tick label that a template text covers is left out: the text is the
// figure's content, and the grid line still shows where the tick is.
void Figure::PlanBuilder::leaveOutCoveredTickLabels() {
    for (int round = 0; round < kTickLabelRounds && !plan_.texts.empty(); ++round) {
        const auto covered =
            std::remove_if(plan_.tickLabels.begin(), plan_.tickLabels.end(), [&](const TickLabelText& label) {
                const QRectF b = plan_.box(label.text);
                return std::any_of(plan_.texts.begin(), plan_.texts.end(),
                                   [&](const PlacedText& t) { return plan_.box(t).intersects(b); });
            });
        if (covered == plan_.tickLabels.end()) break;
        plan_.tickLabels.erase(covered, plan_.tickLabels.end());
        fit();
    }
}

// Drop a base title below any tick label or text it would touch, then fit
// again; a few rounds settle it, as the drop changes the fit only a little.
void Figure::PlanBuilder::dropBaseTitles() {
    for (int round = 0; figure_.hasTitles_ && round < kTitleRounds; ++round) {
        bool moved = false;
        for (int i = 1; i < 3; ++i) {
            const double drop = overlapBelow(plan_.box(plan_.titles[i]));
            if (drop > 0) {
                titleDrop_[i] += drop;
                moved = true;
            }
        }
        if (!moved) break;
        placeTitles();
        fit();
    }
}

// How far `title` must go down to clear, by half the title pad, every tick
// label and text it touches; 0 when it touches none.
double Figure::PlanBuilder::overlapBelow(const QRectF& title) const {
    double drop = 0;
    std::vector<QRectF> others;
    for (const TickLabelText& label : plan_.tickLabels) others.push_back(plan_.box(label.text));
    for (const PlacedText& text : plan_.texts) others.push_back(plan_.box(text));
    for (const QRectF& b : others)
        if (b.intersects(title)) drop = std::max(drop, b.bottom() + px(kTitlePadPt) / 2 - title.top());
    return drop;
}

// The legend goes inside the axes area (the whole figure within its padding,
// whose margins beside the triangle's top are often the only place that
// hides nothing), where it hides the fewest markers, lines and texts.
void Figure::PlanBuilder::placeLegend() {
    std::vector<std::span<const float>> sets;
    for (const PointSet& s : figure_.pointSets_) sets.emplace_back(s.xy);
    const MarkerOccupancy markers(plan_.size, plan_.origin, plan_.side, sets);

    LegendObstacles obstacles;
    for (const Segment& s : figure_.segments_) obstacles.lines.push_back({plan_.map(s.from), plan_.map(s.to)});
    const QPointF top = plan_.map(kTopCorner), left = plan_.map(kLeftCorner), right = plan_.map(kRightCorner);
    obstacles.lines.push_back({top, left});
    obstacles.lines.push_back({left, right});
    obstacles.lines.push_back({right, top});
    for (const auto* list : {&plan_.texts, &plan_.titles})
        for (const PlacedText& p : *list) obstacles.textBoxes.push_back(plan_.box(p));
    for (const TickLabelText& label : plan_.tickLabels) obstacles.textBoxes.push_back(plan_.box(label.text));

    const double figurePad = px(kFigurePadPt);
    const QRectF axes = QRectF(QPointF(0, 0), plan_.size).adjusted(figurePad, figurePad, -figurePad, -figurePad);
    plan_.legend = ternary::placeLegend(plan_.legendBox.size, axes, markers, obstacles);
}

Figure::Plan Figure::plan(QSize size) const { return PlanBuilder(*this, size).build(); }

Figure::Layout Figure::layout(QSize size) const {
    const Plan p = plan(size);
    Layout out;
    out.top = p.map(kTopCorner);
    out.left = p.map(kLeftCorner);
    out.right = p.map(kRightCorner);
    for (const PlacedText& t : p.texts) out.textBoxes.push_back(p.box(t));
    for (const TickLabelText& t : p.tickLabels) {
        out.tickLabels.push_back({t.axis, t.value, p.box(t.text)});
        out.tickLabelBoxes.push_back(p.box(t.text));
    }
    if (p.titles.size() == 3) {
        out.topTitle = p.box(p.titles[0]);
        out.leftTitle = p.box(p.titles[1]);
        out.rightTitle = p.box(p.titles[2]);
    }
    out.legend = p.legend;
    return out;
}

}  // namespace velorin::ternary
