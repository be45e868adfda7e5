#include "platform/ternary/figure.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/ternary/marker_stamp.h"

namespace velorin::ternary {

namespace {

constexpr double kSqrt3Half = 0.86602540378443864676;

// Every length below is in points and turned into pixels at 100/72 px per point.
const char* const kFontFamily = "DejaVu Sans";
constexpr double kFigurePadPt = 5;    // free border around everything drawn
constexpr double kTickLabelPt = 10;   // tick labels
constexpr double kMajorTickPt = 3.5;  // length of a major tick
constexpr double kMinorTickPt = 2.0;  // length of a minor tick
constexpr double kMajorTickWidthPt = 0.8;
constexpr double kMinorTickWidthPt = 0.6;
constexpr double kTickLabelPadPt = 3.5;  // tick end to its label
constexpr double kTitlePadPt = 5;        // corner to its axis title
constexpr int kTitleRounds = 4;
constexpr int kTickLabelRounds = 3;   // rounds of leaving out tick labels under template texts           // rounds of
                                      // moving base titles clear of other texts
constexpr double kEdgeWidthPt = 0.8;  // the triangle's edges
constexpr double kSegmentWidthPt = 1.5;  // template boundary segments
constexpr double kMajorGridWidthPt = 0.8;
constexpr double kMinorGridWidthPt = 0.5;
constexpr double kMinorGridFade = 0.6;  // minor grid lines are this much fainter than major
const QColor kGridColour(0xb0, 0xb0, 0xb0);
// Dash and gap of "dashed", in line widths.
constexpr double kDash = 3.7, kDashGap = 1.6;

// The legend, in points (its texts are 10 pt).
constexpr double kLegendTextPt = 10;
constexpr double kLegendBorderPadPt = 4;      // frame to content
constexpr double kLegendHandlePt = 20;        // room for the marker of an entry
constexpr double kLegendHandleTextPadPt = 8;  // marker room to label
constexpr double kLegendRowGapPt = 5;         // between entries
constexpr double kLegendAxesPadPt = 5;        // axes area border to the legend
constexpr double kLegendCornerPt = 2;         // rounding of the frame
const QColor kLegendEdge(0xcc, 0xcc, 0xcc);
constexpr double kLegendFillAlpha = 0.8;
// Legend candidates: a grid of kLegendSteps x kLegendSteps positions across
// the axes area, after the nine usual ones.
constexpr int kLegendSteps = 13;
// What covering things costs a legend spot, in hidden markers: a hidden label
// or tick label is worse than a few hidden points, a crossed line a little worse.
constexpr std::int64_t kLegendTextCost = 1000;
constexpr std::int64_t kLegendLineCost = 5;
// Markers are counted for legend placement on a grid of cells this many pixels wide.
constexpr double kOccupancyCellPx = 6;

// The ten-colour categorical cycle of point sets.
constexpr std::array<QRgb, 10> kCycle = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                         0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};

double px(double pt) { return pt * kPixelsPerPoint; }

QFont fontOf(double sizePt) {
    if (!std::isfinite(sizePt) || sizePt <= 0) sizePt = kTickLabelPt;
    QFont font(QString::fromLatin1(kFontFamily));
    const double pixels = std::clamp(sizePt * kPixelsPerPoint, 1.0, 2000.0);
    font.setPixelSize(static_cast<int>(std::lround(pixels)));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// A text of one or more lines, laid out unturned with the baseline of its
// last line at y = 0 and its left end at x = 0 (y pointing down).
struct TextBlock {
    QFont font;
    QStringList lines;
    std::vector<double> lineX;
    double ascent = 0, descent = 0, lineSpacing = 0, width = 0;

    QRectF rect() const {
        const double above = (lines.size() - 1) * lineSpacing + ascent;
        return QRectF(0, -above, width, above + descent);
    }
    double baseline(qsizetype i) const { return -(lines.size() - 1 - i) * lineSpacing; }
};

TextBlock makeBlock(const QString& text, double sizePt, bool centreLines) {
    TextBlock b;
    b.font = fontOf(sizePt);
    const QFontMetricsF fm(b.font);
    b.lines = text.split(QLatin1Char('\n'));
    b.ascent = fm.ascent();
    b.descent = fm.descent();
    b.lineSpacing = fm.lineSpacing();
    std::vector<double> widths;
    for (const QString& line : b.lines) widths.push_back(fm.horizontalAdvance(line));
    b.width = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    for (double w : widths) b.lineX.push_back(centreLines ? (b.width - w) / 2 : 0);
    return b;
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// A text and where it stands relative to its anchor point (at 0, 0): `origin`
// is where the block's own origin lands, `box` the turned bounding box.
struct PlacedText {
    QPointF frame;   // anchor in the plane frame
    QPointF offset;  // extra pixel offset of the anchor (ticks, titles)
    TextBlock block;
    double rotationDeg = 0;
    QPointF origin;
    QRectF box;
    QColor colour = Qt::black;
    double opacity = 1;
};

void place(PlacedText& p, Anchor anchor) {
    QTransform turn;
    turn.rotate(-p.rotationDeg);
    const QRectF turned = turn.mapRect(p.block.rect());
    const QPointF shift =
        anchor == Anchor::Centred ? -turned.center() : QPointF(-turned.left(), -(turned.bottom() - p.block.descent));
    p.origin = shift + p.offset;
    p.box = turned.translated(shift + p.offset);
}

// Centres a block's box at `centre` (relative to the anchor).
void centreAt(PlacedText& p, QPointF centre) {
    p.offset = QPointF();
    place(p, Anchor::Centred);
    p.origin += centre;
    p.box.translate(centre);
}

// Half the extent of a w x h box along the unit direction d.
double support(QSizeF size, QPointF d) {
    return std::abs(d.x()) * size.width() / 2 + std::abs(d.y()) * size.height() / 2;
}

bool segmentHitsRect(QPointF a, QPointF b, const QRectF& r) {
    // Liang-Barsky clipping of the segment against the rectangle.
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            if (t0 > t1) return false;
        }
    }
    return true;
}

struct Tick {
    QPointF frame;  // where the tick meets its edge
    QPointF dir;    // outward, in pixels (y down), unit length
    double value;
    bool major;
};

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

// Grid line of axis `axis` at value v, as two plane-frame points.
std::pair<QPointF, QPointF> gridLine(int axis, double v) {
    if (axis == 0) return {{v / 2, v * kSqrt3Half}, {1 - v / 2, v * kSqrt3Half}};
    if (axis == 1) return {{1 - v, 0}, {(1 - v) / 2, (1 - v) * kSqrt3Half}};
    return {{v, 0}, {v + (1 - v) / 2, (1 - v) * kSqrt3Half}};
}

}  // namespace

// Everything render() draws at one size, in pixels.
struct Figure::Plan {
    QSizeF size;
    double side = 0;  // length of the triangle's edge
    QPointF origin;   // the left corner

    QPointF map(QPointF frame) const { return {origin.x() + side * frame.x(), origin.y() - side * frame.y()}; }
    QPointF anchor(const PlacedText& t) const { return map(t.frame); }
    QRectF box(const PlacedText& t) const { return t.box.translated(map(t.frame)); }

    std::vector<PlacedText> texts;  // placeText() texts, in order
    std::vector<Tick> ticks;
    std::vector<PlacedText> tickLabels;
    std::vector<PlacedText> titles;  // top, left, right when set
    QRectF legend;
    std::vector<PlacedText> legendLabels;  // relative to the legend's top left
    std::vector<QPointF> legendMarkers;    // marker centres, same frame
    std::vector<double> legendMarkerPx;    // marker diameters
};

// ---------------------------------------------------------------- free helpers

Triple normalised(Triple p) {
    const double s = p.t + p.l + p.r;
    if (s == 0 || !std::isfinite(s)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan};
    }
    return {p.t / s, p.l / s, p.r / s};
}

QPointF framePoint(Triple triple) {
    const Triple n = normalised(triple);
    return {n.r + n.t / 2, n.t * kSqrt3Half};
}

QColor namedColour(const QString& name) {
    const QColor c = QColor::fromString(name.trimmed().toLower());
    return c.isValid() ? c : QColor(Qt::black);
}

// ---------------------------------------------------------------- recording

Figure::Figure(double widthInches, double heightInches) : widthInches_(widthInches), heightInches_(heightInches) {}

double Figure::widthInches() const { return widthInches_; }
double Figure::heightInches() const { return heightInches_; }

void Figure::drawSegment(Triple from, Triple to, const QString& colour, LineStyle style) {
    segments_.push_back({framePoint(from), framePoint(to), namedColour(colour), style});
}

void Figure::placeText(Triple at, const QString& text, const QString& colour, double sizePt, double opacity,
                       double rotationDeg, Anchor anchor) {
    texts_.push_back({framePoint(at), text, namedColour(colour), sizePt, std::clamp(finiteOr(opacity, 1.0), 0.0, 1.0),
                      finiteOr(rotationDeg, 0.0), anchor});
}

void Figure::drawPointSet(const std::vector<double>& t, const std::vector<double>& l, const std::vector<double>& r,
                          const QString& label, double markerSize) {
    PointSet set;
    set.label = label;
    set.markerSize = markerSize;
    set.colour = cycleColour(pointSets_.size());
    const std::size_t n = std::min({t.size(), l.size(), r.size()});
    set.xy.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF p = framePoint({t[i], l[i], r[i]});
        set.xy[2 * i] = static_cast<float>(p.x());
        set.xy[2 * i + 1] = static_cast<float>(p.y());
    }
    pointSets_.push_back(std::move(set));
}

void Figure::setAxisTitles(const QString& top, const QString& left, const QString& right, double sizePt) {
    titles_[0] = top;
    titles_[1] = left;
    titles_[2] = right;
    titleSizePt_ = sizePt;
    hasTitles_ = true;
}

void Figure::showGrid(bool major, bool minor, double opacity) {
    gridMajor_ = major;
    gridMinor_ = minor;
    gridOpacity_ = std::clamp(finiteOr(opacity, 1.0), 0.0, 1.0);
}

void Figure::showLegend() { legend_ = true; }

QColor Figure::cycleColour(std::size_t k) { return QColor::fromRgb(kCycle[k % kCycle.size()]); }
std::size_t Figure::pointSetCount() const { return pointSets_.size(); }
QColor Figure::pointSetColour(std::size_t k) const { return pointSets_.at(k).colour; }
bool Figure::legendShown() const { return legend_ && !pointSets_.empty(); }

std::vector<Figure::LegendEntry> Figure::legendEntries() const {
    std::vector<LegendEntry> out;
    if (!legendShown()) return out;
    for (const PointSet& s : pointSets_) out.push_back({s.label, s.colour, s.markerSize});
    return out;
}

// ---------------------------------------------------------------- layout

namespace {

double markerDiameterPx(double markerSize) {
    if (!std::isfinite(markerSize) || markerSize <= 0) return 0;
    return 2 * std::sqrt(markerSize / M_PI) * kPixelsPerPoint;
}

// Extent of everything that must lie inside the figure, for a triangle of
// edge `side` with its left corner at (0, 0).
struct Extent {
    double left, top, right, bottom;
};

template <typename Boxes>
Extent extentAt(double side, const std::vector<QPointF>& points, const Boxes& boxes) {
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

}  // namespace

Figure::Plan Figure::plan(QSize size) const {
    Plan plan;
    plan.size = QSizeF(std::max(size.width(), 1), std::max(size.height(), 1));

    // Texts of the template, relative to their anchors.
    for (const Text& t : texts_) {
        PlacedText p;
        p.frame = t.at;
        p.block = makeBlock(t.text, t.sizePt, t.anchor == Anchor::Centred);
        p.rotationDeg = t.rotationDeg;
        p.colour = t.colour;
        p.opacity = t.opacity;
        place(p, t.anchor);
        plan.texts.push_back(std::move(p));
    }

    // Tick labels beyond the ends of the major ticks, along the tick direction.
    plan.ticks = ticks();
    for (const Tick& tick : plan.ticks) {
        if (!tick.major) continue;
        PlacedText p;
        p.frame = tick.frame;
        p.block = makeBlock(QString::number(tick.value, 'f', 1), kTickLabelPt, true);
        const double reach = px(kMajorTickPt + kTickLabelPadPt) + support(p.block.rect().size(), tick.dir);
        centreAt(p, tick.dir * reach);
        plan.tickLabels.push_back(std::move(p));
    }

    // Axis titles at their corners: the top one above the top corner, the
    // base ones centred below theirs, dropped below the base's tick labels
    // where they would touch them.
    std::vector<double> titleDrop(3, 0);
    auto placeTitles = [&]() {
        plan.titles.clear();
        if (!hasTitles_) return;
        const QPointF corners[3] = {{0.5, kSqrt3Half}, {0, 0}, {1, 0}};
        for (int i = 0; i < 3; ++i) {
            PlacedText p;
            p.frame = corners[i];
            p.block = makeBlock(titles_[i], titleSizePt_, true);
            const QSizeF b = p.block.rect().size();
            const double pad = px(kTitlePadPt);
            QPointF centre;
            if (i == 0)
                centre = QPointF(0, -pad - b.height() / 2);
            else
                centre = QPointF(0, pad + b.height() / 2);
            centreAt(p, centre + QPointF(0, titleDrop[i]));
            plan.titles.push_back(std::move(p));
        }
    };
    placeTitles();

    // Segment ends, points outside the triangle and every text must fit.
    std::vector<QPointF> points;
    for (const Segment& s : segments_) {
        points.push_back(s.from);
        points.push_back(s.to);
    }
    auto fit = [&]() {
        std::vector<const PlacedText*> boxes;
        for (const auto* list : {&plan.texts, &plan.tickLabels, &plan.titles})
            for (const PlacedText& p : *list) boxes.push_back(&p);
        const double pad = px(kFigurePadPt);
        const double room[2] = {plan.size.width() - 2 * pad, plan.size.height() - 2 * pad};
        auto fits = [&](double side) {
            const Extent e = extentAt(side, points, boxes);
            return e.right - e.left <= room[0] && e.bottom - e.top <= room[1];
        };
        // The largest edge that fits: walk down from the largest conceivable
        // one, then narrow the last step by bisection.
        const double most = std::max(1.0, std::min(room[0], room[1] / kSqrt3Half));
        double side = most, step = std::max(1.0, most / 256);
        while (side > 1 && !fits(side)) side -= step;
        side = std::max(side, 1.0);
        if (fits(side) && side < most) {
            double lo = side, hi = std::min(most, side + step);
            for (int i = 0; i < 30; ++i) {
                const double mid = (lo + hi) / 2;
                (fits(mid) ? lo : hi) = mid;
            }
            side = lo;
        }
        plan.side = side;
        const Extent e = extentAt(side, points, boxes);
        plan.origin = QPointF((plan.size.width() - (e.right - e.left)) / 2 - e.left,
                              (plan.size.height() - (e.bottom - e.top)) / 2 - e.top);
    };
    fit();
    // A tick label that a template text covers is left out: the text is the
    // figure's content, and the grid line still shows where the tick is.
    for (int round = 0; round < kTickLabelRounds && !plan.texts.empty(); ++round) {
        const auto covered =
            std::remove_if(plan.tickLabels.begin(), plan.tickLabels.end(), [&](const PlacedText& label) {
                const QRectF b = plan.box(label);
                return std::any_of(plan.texts.begin(), plan.texts.end(),
                                   [&](const PlacedText& t) { return plan.box(t).intersects(b); });
            });
        if (covered == plan.tickLabels.end()) break;
        plan.tickLabels.erase(covered, plan.tickLabels.end());
        fit();
    }
    // Drop a base title below any tick label or text it would touch, then
    // fit again; a few rounds settle it, as the drop changes the fit only a little.
    for (int round = 0; hasTitles_ && round < kTitleRounds; ++round) {
        bool moved = false;
        for (int i = 1; i < 3; ++i) {
            const QRectF title = plan.box(plan.titles[i]);
            double drop = 0;
            for (const auto* list : {&plan.tickLabels, &plan.texts}) {
                for (const PlacedText& other : *list) {
                    const QRectF b = plan.box(other);
                    if (b.intersects(title)) drop = std::max(drop, b.bottom() + px(kTitlePadPt) / 2 - title.top());
                }
            }
            if (drop > 0) {
                titleDrop[i] += drop;
                moved = true;
            }
        }
        if (!moved) break;
        placeTitles();
        fit();
    }

    // The legend: framed entries, placed where it covers least.
    if (!legendShown()) return plan;
    const double borderPad = px(kLegendBorderPadPt);
    const double handle = px(kLegendHandlePt), handlePad = px(kLegendHandleTextPadPt);
    double width = 0, y = borderPad;
    for (std::size_t k = 0; k < pointSets_.size(); ++k) {
        PlacedText label;
        label.block = makeBlock(pointSets_[k].label, kLegendTextPt, false);
        const QRectF r = label.block.rect();
        const double d = std::min(markerDiameterPx(pointSets_[k].markerSize), r.height());
        const double rowHeight = std::max(r.height(), d);
        if (k > 0) y += px(kLegendRowGapPt);
        // Unturned, so its origin is the start of its first baseline's block.
        label.origin = QPointF(borderPad + handle + handlePad - r.left(), y + (rowHeight - r.height()) / 2 - r.top());
        label.box = r.translated(label.origin);
        plan.legendMarkers.push_back(QPointF(borderPad + handle / 2, y + rowHeight / 2));
        plan.legendMarkerPx.push_back(d);
        width = std::max(width, r.width());
        y += rowHeight;
        plan.legendLabels.push_back(std::move(label));
    }
    const QSizeF legendSize(2 * borderPad + handle + handlePad + width, y + borderPad);

    // Candidates inside the axes area: the whole figure, whose margins beside
    // the triangle's top are often the only place that hides nothing.
    const double figurePad = px(kFigurePadPt);
    const QRectF axes = QRectF(QPointF(0, 0), plan.size).adjusted(figurePad, figurePad, -figurePad, -figurePad);
    const double inset = px(kLegendAxesPadPt);
    const double x0 = axes.left() + inset, x1 = std::max(x0, axes.right() - inset - legendSize.width());
    const double y0 = axes.top() + inset, y1 = std::max(y0, axes.bottom() - inset - legendSize.height());
    const double xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    std::vector<QPointF> candidates = {{x1, y0}, {x0, y0}, {x0, y1}, {x1, y1}, {x1, ym},
                                       {x0, ym}, {x1, ym}, {xm, y1}, {xm, y0}, {xm, ym}};
    for (int j = 0; j < kLegendSteps; ++j)
        for (int i = 0; i < kLegendSteps; ++i)
            candidates.push_back({x0 + (x1 - x0) * i / (kLegendSteps - 1), y0 + (y1 - y0) * j / (kLegendSteps - 1)});

    // Markers counted on a coarse grid, summed for fast rectangle queries.
    const int gw = static_cast<int>(std::ceil(plan.size.width() / kOccupancyCellPx)) + 1;
    const int gh = static_cast<int>(std::ceil(plan.size.height() / kOccupancyCellPx)) + 1;
    std::vector<std::int64_t> sum(static_cast<std::size_t>(gw + 1) * (gh + 1), 0);
    auto at = [&](int gx, int gy) -> std::int64_t& { return sum[static_cast<std::size_t>(gy) * (gw + 1) + gx]; };
    const double sx = plan.side / kOccupancyCellPx, ox = plan.origin.x() / kOccupancyCellPx,
                 oy = plan.origin.y() / kOccupancyCellPx;
    for (const PointSet& s : pointSets_) {
        for (std::size_t i = 0; i + 1 < s.xy.size(); i += 2) {
            const double cx = ox + sx * s.xy[i], cy = oy - sx * s.xy[i + 1];
            if (!(cx >= 0 && cy >= 0 && cx < gw && cy < gh)) continue;
            ++at(static_cast<int>(cx) + 1, static_cast<int>(cy) + 1);
        }
    }
    for (int gy = 1; gy <= gh; ++gy)
        for (int gx = 1; gx <= gw; ++gx) at(gx, gy) += at(gx - 1, gy) + at(gx, gy - 1) - at(gx - 1, gy - 1);
    auto markersIn = [&](const QRectF& r) {
        auto cell = [](double v, int cells) {
            return static_cast<int>(std::clamp(std::floor(v / kOccupancyCellPx), 0.0, double(cells - 1)));
        };
        const int cx0 = cell(r.left(), gw), cx1 = cell(r.right(), gw);
        const int cy0 = cell(r.top(), gh), cy1 = cell(r.bottom(), gh);
        return at(cx1 + 1, cy1 + 1) - at(cx0, cy1 + 1) - at(cx1 + 1, cy0) + at(cx0, cy0);
    };

    std::vector<std::pair<QPointF, QPointF>> lines;
    for (const Segment& s : segments_) lines.push_back({plan.map(s.from), plan.map(s.to)});
    const QPointF top = plan.map({0.5, kSqrt3Half}), left = plan.map({0, 0}), right = plan.map({1, 0});
    lines.push_back({top, left});
    lines.push_back({left, right});
    lines.push_back({right, top});
    std::vector<QRectF> textBoxes;
    for (const auto* list : {&plan.texts, &plan.tickLabels, &plan.titles})
        for (const PlacedText& p : *list) textBoxes.push_back(plan.box(p));

    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const QPointF& c : candidates) {
        const QRectF r(c, legendSize);
        std::int64_t score = markersIn(r);
        for (const auto& [a, b] : lines) score += kLegendLineCost * segmentHitsRect(a, b, r);
        for (const QRectF& t : textBoxes) score += kLegendTextCost * t.intersects(r);
        if (score < best) {
            best = score;
            plan.legend = r;
        }
    }
    return plan;
}

Figure::Layout Figure::layout(QSize size) const {
    const Plan p = plan(size);
    Layout out;
    out.top = p.map({0.5, kSqrt3Half});
    out.left = p.map({0, 0});
    out.right = p.map({1, 0});
    for (const PlacedText& t : p.texts) out.textBoxes.push_back(p.box(t));
    for (const PlacedText& t : p.tickLabels) out.tickLabelBoxes.push_back(p.box(t));
    if (p.titles.size() == 3) {
        out.topTitle = p.box(p.titles[0]);
        out.leftTitle = p.box(p.titles[1]);
        out.rightTitle = p.box(p.titles[2]);
    }
    out.legend = p.legend;
    return out;
}

// ---------------------------------------------------------------- painting

namespace {

void drawText(QPainter& painter, const PlacedText& t, QPointF anchor) {
    painter.save();
    painter.translate(anchor + t.origin);
    if (t.rotationDeg != 0) painter.rotate(-t.rotationDeg);
    painter.setFont(t.block.font);
    painter.setPen(t.colour);
    painter.setOpacity(painter.opacity() * t.opacity);
    for (qsizetype i = 0; i < t.block.lines.size(); ++i)
        painter.drawText(QPointF(t.block.lineX[static_cast<std::size_t>(i)], t.block.baseline(i)), t.block.lines[i]);
    painter.restore();
}

QPen pen(const QColor& colour, double widthPt) {
    QPen p(colour, px(widthPt));
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

}  // namespace

void Figure::paintMarkers(QPainter& painter, const Plan& plan, QSize size) const {
    const QTransform& dt = painter.deviceTransform();
    const bool raster = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
                        dt.type() <= QTransform::TxScale && dt.m11() > 0 && dt.m22() > 0;
    if (!raster) {
        // Vector devices get one true circle per marker.
        painter.save();
        painter.setPen(Qt::NoPen);
        for (const PointSet& s : pointSets_) {
            const double r = markerDiameterPx(s.markerSize) / 2;
            if (r <= 0) continue;
            painter.setBrush(s.colour);
            for (std::size_t i = 0; i + 1 < s.xy.size(); i += 2) {
                const QPointF p = plan.map({s.xy[i], s.xy[i + 1]});
                if (std::isfinite(p.x()) && std::isfinite(p.y())) painter.drawEllipse(p, r, r);
            }
        }
        painter.restore();
        return;
    }
    const double kx = dt.m11(), ky = dt.m22();
    auto stampSets = [&](MarkerLayer& layer, double dx, double dy) {
        for (const PointSet& s : pointSets_) {
            const double d = markerDiameterPx(s.markerSize) * std::sqrt(kx * ky);
            if (d <= 0 || s.xy.empty()) continue;
            const MarkerStamp stamp(s.colour, d);
            layer.stampAll(stamp, s.xy.data(), s.xy.size() / 2, plan.origin.x() * kx + dx, plan.origin.y() * ky + dy,
                           plan.side * kx, plan.side * ky);
        }
    };
    bool any = false;
    for (const PointSet& s : pointSets_) any = any || (markerDiameterPx(s.markerSize) > 0 && !s.xy.empty());
    if (!any) return;
    // A plain image painted with plain source-over takes the stamps directly.
    auto* image = dynamic_cast<QImage*>(painter.device());
    if (image && image->isDetached() && !painter.hasClipping() && painter.opacity() == 1 &&
        painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
        (image->format() == QImage::Format_ARGB32_Premultiplied || image->format() == QImage::Format_RGB32)) {
        MarkerLayer layer(*image);
        stampSets(layer, dt.dx(), dt.dy());
        return;
    }
    // Other raster devices: a transparent layer at device resolution, laid
    // over the figure in one go.
    MarkerLayer layer(static_cast<int>(std::ceil(size.width() * kx)), static_cast<int>(std::ceil(size.height() * ky)));
    stampSets(layer, 0, 0);
    painter.drawImage(QRectF(0, 0, layer.image().width() / kx, layer.image().height() / ky), layer.image());
}

void Figure::render(QPainter& painter, QSize size) const {
    const Plan plan = this->plan(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), plan.size), Qt::white);

    // Grid, behind everything.
    if (gridMajor_ || gridMinor_) {
        painter.save();
        for (int major = 0; major < 2; ++major) {
            if (major ? !gridMajor_ : !gridMinor_) continue;
            painter.setOpacity(gridOpacity_ * (major ? 1.0 : kMinorGridFade));
            painter.setPen(pen(kGridColour, major ? kMajorGridWidthPt : kMinorGridWidthPt));
            for (int axis = 0; axis < 3; ++axis) {
                for (int i = 1; i <= 9; ++i) {
                    if ((i % 2 == 0) != bool(major)) continue;
                    const auto [a, b] = gridLine(axis, i / 10.0);
                    painter.drawLine(plan.map(a), plan.map(b));
                }
            }
        }
        painter.restore();
    }

    paintMarkers(painter, plan, size);

    // Template segments.
    for (const Segment& s : segments_) {
        QPen p = pen(s.colour, kSegmentWidthPt);
        if (s.style == LineStyle::Dashed)
            p.setDashPattern({kDash, kDashGap});
        else
            p.setCapStyle(Qt::RoundCap);
        painter.setPen(p);
        const QPointF a = plan.map(s.from), b = plan.map(s.to);
        if (std::isfinite(a.x()) && std::isfinite(a.y()) && std::isfinite(b.x()) && std::isfinite(b.y()))
            painter.drawLine(a, b);
    }

    // Triangle, ticks and their labels.
    const QPointF top = plan.map({0.5, kSqrt3Half}), left = plan.map({0, 0}), right = plan.map({1, 0});
    QPen edge = pen(Qt::black, kEdgeWidthPt);
    painter.setPen(edge);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(QPolygonF({top, left, right}));
    for (const Tick& tick : plan.ticks) {
        painter.setPen(pen(Qt::black, tick.major ? kMajorTickWidthPt : kMinorTickWidthPt));
        const QPointF a = plan.map(tick.frame);
        painter.drawLine(a, a + tick.dir * px(tick.major ? kMajorTickPt : kMinorTickPt));
    }
    for (const PlacedText& t : plan.tickLabels) drawText(painter, t, plan.anchor(t));

    for (const PlacedText& t : plan.texts) {
        const QPointF a = plan.anchor(t);
        if (std::isfinite(a.x()) && std::isfinite(a.y())) drawText(painter, t, a);
    }
    for (const PlacedText& t : plan.titles) drawText(painter, t, plan.anchor(t));

    // Legend.
    if (!plan.legend.isEmpty()) {
        painter.save();
        QColor fill(Qt::white);
        fill.setAlphaF(kLegendFillAlpha);
        painter.setPen(pen(kLegendEdge, kEdgeWidthPt));
        painter.setBrush(fill);
        painter.drawRoundedRect(plan.legend, px(kLegendCornerPt), px(kLegendCornerPt));
        const QPointF corner = plan.legend.topLeft();
        painter.setPen(Qt::NoPen);
        for (std::size_t k = 0; k < pointSets_.size(); ++k) {
            const double r = plan.legendMarkerPx[k] / 2;
            if (r > 0) {
                painter.setBrush(pointSets_[k].colour);
                painter.drawEllipse(corner + plan.legendMarkers[k], r, r);
            }
            drawText(painter, plan.legendLabels[k], corner);
        }
        painter.restore();
    }
    painter.restore();
}

QImage Figure::renderImage(QSize size) const {
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    render(painter, image.size());
    painter.end();
    return image;
}

}  // namespace velorin::ternary
