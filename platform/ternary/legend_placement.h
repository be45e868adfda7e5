// The legend: its framed box of entries, and the spot in the axes area where
// it covers the least of the figure. Internal to platform/ternary.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/ternary/figure.h"
#include "platform/ternary/text_block.h"

namespace velorin::ternary {

// The legend's content, relative to its top left corner, in pixels.
struct LegendBox {
    struct Entry {
        PlacedText label;
        QPointF marker;       // marker centre
        double markerPx = 0;  // marker diameter
        QColor colour;
    };
    QSizeF size;
    std::vector<Entry> entries;  // one per point set, in drawing order
};

// One row per entry: the marker in its room on the left, the label beside it.
LegendBox makeLegendBox(const std::vector<Figure::LegendEntry>& entries);

// Markers counted on a coarse grid of the figure, summed for fast rectangle
// queries.
class MarkerOccupancy {
public:
    // `sets` hold interleaved plane-frame x, y; a point lands on pixel
    // (origin.x + side*x, origin.y - side*y) of a figure of `area` pixels.
    MarkerOccupancy(QSizeF area, QPointF origin, double side, const std::vector<std::span<const float>>& sets);
    // The markers in the cells that `r` touches.
    std::int64_t markersIn(const QRectF& r) const;

private:
    std::int64_t& at(int gx, int gy) { return sum_[static_cast<std::size_t>(gy) * (gw_ + 1) + gx]; }
    std::int64_t at(int gx, int gy) const { return sum_[static_cast<std::size_t>(gy) * (gw_ + 1) + gx]; }

    int gw_ = 0, gh_ = 0;  // cells across and down
    std::vector<std::int64_t> sum_;
};

// What the legend should not cover, in pixels.
struct LegendObstacles {
    std::vector<std::pair<QPointF, QPointF>> lines;  // segments and the triangle's edges
    std::vector<QRectF> textBoxes;                   // every text, tick label and title
};

// Where a legend of `size` goes inside `axes`: of the usual corners and
// middles and a grid of spots across the area, the first that covers least.
QRectF placeLegend(QSizeF size, const QRectF& axes, const MarkerOccupancy& markers, const LegendObstacles& obstacles);

}  // namespace velorin::ternary
