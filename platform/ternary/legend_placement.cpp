#include "platform/ternary/legend_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ternary/figure_units.h"

namespace velorin::ternary {

namespace {

// The legend, in points (its texts are 10 pt).
constexpr double kLegendTextPt = 10;
constexpr double kLegendBorderPadPt = 4;      // frame to content
constexpr double kLegendHandlePt = 20;        // room for the marker of an entry
constexpr double kLegendHandleTextPadPt = 8;  // marker room to label
constexpr double kLegendRowGapPt = 5;         // between entries
constexpr double kLegendAxesPadPt = 5;        // axes area border to the legend
// Legend candidates: a grid of kLegendSteps x kLegendSteps positions across
// the axes area, after the nine usual ones.
constexpr int kLegendSteps = 13;
// What covering things costs a legend spot, in hidden markers: a hidden label
// or tick label is worse than a few hidden points, a crossed line a little worse.
constexpr std::int64_t kLegendTextCost = 1000;
constexpr std::int64_t kLegendLineCost = 5;
// Markers are counted for legend placement on a grid of cells this many pixels wide.
constexpr double kOccupancyCellPx = 6;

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

// Top left corners for a legend of `size` inside `axes`: the nine usual spots
// (corners, edge middles, centre), then a grid across the area.
std::vector<QPointF> candidates(QSizeF size, const QRectF& axes) {
    const double inset = px(kLegendAxesPadPt);
    const double x0 = axes.left() + inset, x1 = std::max(x0, axes.right() - inset - size.width());
    const double y0 = axes.top() + inset, y1 = std::max(y0, axes.bottom() - inset - size.height());
    const double xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    std::vector<QPointF> out = {{x1, y0}, {x0, y0}, {x0, y1}, {x1, y1}, {x1, ym},
                                {x0, ym}, {xm, y1}, {xm, y0}, {xm, ym}};
    for (int j = 0; j < kLegendSteps; ++j)
        for (int i = 0; i < kLegendSteps; ++i)
            out.push_back({x0 + (x1 - x0) * i / (kLegendSteps - 1), y0 + (y1 - y0) * j / (kLegendSteps - 1)});
    return out;
}

}  // namespace

LegendBox makeLegendBox(const std::vector<Figure::LegendEntry>& entries) {
    LegendBox box;
    const double borderPad = px(kLegendBorderPadPt);
    const double handle = px(kLegendHandlePt), handlePad = px(kLegendHandleTextPadPt);
    double width = 0, y = borderPad;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        LegendBox::Entry entry;
        entry.label.block = makeBlock(entries[k].label, kLegendTextPt, false);
        const QRectF r = entry.label.block.rect();
        const double d = std::min(markerDiameterPx(entries[k].markerSize), r.height());
        const double rowHeight = std::max(r.height(), d);
        if (k > 0) y += px(kLegendRowGapPt);
        // Unturned, so its origin is the start of its first baseline's block.
        entry.label.origin =
            QPointF(borderPad + handle + handlePad - r.left(), y + (rowHeight - r.height()) / 2 - r.top());
        entry.label.box = r.translated(entry.label.origin);
        entry.marker = QPointF(borderPad + handle / 2, y + rowHeight / 2);
        entry.markerPx = d;
        entry.colour = entries[k].colour;
        width = std::max(width, r.width());
        y += rowHeight;
        box.entries.push_back(std::move(entry));
    }
    box.size = QSizeF(2 * borderPad + handle + handlePad + width, y + borderPad);
    return box;
}

MarkerOccupancy::MarkerOccupancy(QSizeF area, QPointF origin, double side,
                                 const std::vector<std::span<const float>>& sets)
    : gw_(static_cast<int>(std::ceil(area.width() / kOccupancyCellPx)) + 1),
      gh_(static_cast<int>(std::ceil(area.height() / kOccupancyCellPx)) + 1),
      sum_(static_cast<std::size_t>(gw_ + 1) * (gh_ + 1), 0) {
    const double sx = side / kOccupancyCellPx, ox = origin.x() / kOccupancyCellPx, oy = origin.y() / kOccupancyCellPx;
    for (const std::span<const float>& xy : sets) {
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
            const double cx = ox + sx * xy[i], cy = oy - sx * xy[i + 1];
            if (!(cx >= 0 && cy >= 0 && cx < gw_ && cy < gh_)) continue;
            ++at(static_cast<int>(cx) + 1, static_cast<int>(cy) + 1);
        }
    }
    for (int gy = 1; gy <= gh_; ++gy)
        for (int gx = 1; gx <= gw_; ++gx) at(gx, gy) += at(gx - 1, gy) + at(gx, gy - 1) - at(gx - 1, gy - 1);
}

std::int64_t MarkerOccupancy::markersIn(const QRectF& r) const {
    auto cell = [](double v, int cells) {
        return static_cast<int>(std::clamp(std::floor(v / kOccupancyCellPx), 0.0, double(cells - 1)));
    };
    const int cx0 = cell(r.left(), gw_), cx1 = cell(r.right(), gw_);
    const int cy0 = cell(r.top(), gh_), cy1 = cell(r.bottom(), gh_);
    return at(cx1 + 1, cy1 + 1) - at(cx0, cy1 + 1) - at(cx1 + 1, cy0) + at(cx0, cy0);
}

QRectF placeLegend(QSizeF size, const QRectF& axes, const MarkerOccupancy& markers, const LegendObstacles& obstacles) {
    QRectF placed;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const QPointF& c : candidates(size, axes)) {
        const QRectF r(c, size);
        std::int64_t score = markers.markersIn(r);
        for (const auto& [a, b] : obstacles.lines) score += kLegendLineCost * segmentHitsRect(a, b, r);
        for (const QRectF& t : obstacles.textBoxes) score += kLegendTextCost * t.intersects(r);
        if (score < best) {
            best = score;
            placed = r;
        }
    }
    return placed;
}

}  // namespace velorin::ternary
