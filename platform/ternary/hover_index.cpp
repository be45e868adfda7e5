#include "platform/ternary/hover_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "platform/ternary/figure_units.h"
#include "platform/ternary/marker_shape.h"

namespace velorin::ternary {
namespace {

// Markers per grid cell, were they spread evenly over the grid: few enough
// that an answer looks at a handful, many enough that the grid stays small.
constexpr double kMarkersPerCell = 4;
// Cells per side of the grid at most: 1024 x 1024 cells take 4 MB.
constexpr int kMostCellsPerSide = 1024;
// The pointer counts as on a marker this far outside its edge, in pixels: the
// antialiased rim, and the half pixel by which a stamped marker's centre may
// lie from its exact point.
constexpr double kSlackPx = 0.5;
// The grid spans the markers' extent, but never more than this stretch of the
// plane frame (the triangle spans 0 to 1): a few markers far out, which data
// beyond the edges can give, would otherwise make every cell huge. Markers
// beyond it go into the border cells, where an answer still finds them.
constexpr double kGridLow = -1, kGridHigh = 2;

bool finite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

}  // namespace

std::size_t HoverIndex::cellOf(double x, double y, int& cx, int& cy) const {
    const auto index = [&](double v, double low) {
        const double c = std::floor((v - low) / cell_);
        return static_cast<int>(std::clamp(std::isnan(c) ? 0.0 : c, 0.0, double(cells_ - 1)));
    };
    cx = index(x, minX_);
    cy = index(y, minY_);
    return static_cast<std::size_t>(cy) * static_cast<std::size_t>(cells_) + static_cast<std::size_t>(cx);
}

HoverIndex::HoverIndex(const Figure& figure) {
    const std::size_t sets = figure.pointSetCount();
    double low[2] = {kGridHigh, kGridHigh}, high[2] = {kGridLow, kGridLow};
    std::size_t n = 0;
    for (std::size_t k = 0; k < sets; ++k) {
        askedPx_.push_back(markerAskedWidthPx(figure.pointSetMarkerSize(k)));
        shape_.push_back(figure.pointSetShape(k));
        double& largest = largestAskedPx_[static_cast<std::size_t>(shape_[k])];
        largest = std::max(largest, askedPx_[k]);
        const std::span<const float> xy = figure.pointSetFramePoints(k);
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
            if (!finite(xy[i], xy[i + 1])) continue;
            ++n;
            for (int a = 0; a < 2; ++a) {
                low[a] = std::min(low[a], std::clamp(double(xy[i + a]), kGridLow, kGridHigh));
                high[a] = std::max(high[a], std::clamp(double(xy[i + a]), kGridLow, kGridHigh));
            }
        }
    }
    if (n == 0) {
        starts_ = {0, 0};
        return;
    }
    minX_ = low[0];
    minY_ = low[1];
    cells_ = std::clamp(static_cast<int>(std::ceil(std::sqrt(double(n) / kMarkersPerCell))), 1, kMostCellsPerSide);
    const double extent = std::max(high[0] - low[0], high[1] - low[1]);
    cell_ = extent > 0 ? extent / cells_ : 1;

    // A counting sort by cell that keeps the drawing order within each cell.
    std::vector<std::uint32_t> count(static_cast<std::size_t>(cells_) * cells_ + 1, 0);
    std::vector<std::uint32_t> cellOfEntry;
    cellOfEntry.reserve(n);
    int cx = 0, cy = 0;
    for (std::size_t k = 0; k < sets; ++k) {
        const std::span<const float> xy = figure.pointSetFramePoints(k);
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
            if (!finite(xy[i], xy[i + 1])) continue;
            const std::size_t c = cellOf(xy[i], xy[i + 1], cx, cy);
            cellOfEntry.push_back(static_cast<std::uint32_t>(c));
            ++count[c + 1];
        }
    }
    for (std::size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
    starts_ = count;
    entries_.resize(n);
    std::size_t e = 0;
    for (std::size_t k = 0; k < sets; ++k) {
        const std::span<const float> xy = figure.pointSetFramePoints(k);
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
            if (!finite(xy[i], xy[i + 1])) continue;
            entries_[count[cellOfEntry[e++]]++] = {xy[i], xy[i + 1], static_cast<std::uint32_t>(k),
                                                   static_cast<std::uint32_t>(i / 2)};
        }
    }
}

void HoverIndex::widthsAt(double sidePx) const {
    if (widthsSidePx_ == sidePx) return;
    // Markers are drawn at the width their size asks for, up to the most
    // their shape may take at this size (markerWidthPx).
    std::array<double, kMarkerShapeCount> mostPx{};
    reachPx_ = 0;
    for (std::size_t s = 0; s < kMarkerShapeCount; ++s) {
        const auto shape = static_cast<MarkerShape>(s);
        mostPx[s] = markerMostWidthPx(shape, sidePx);
        reachPx_ = std::max(reachPx_, markerReach(shape) * std::min(largestAskedPx_[s], mostPx[s]));
    }
    widthPx_.resize(askedPx_.size());
    reach_.resize(askedPx_.size());
    for (std::size_t k = 0; k < askedPx_.size(); ++k) {
        widthPx_[k] = std::min(askedPx_[k], mostPx[static_cast<std::size_t>(shape_[k])]);
        const double reach = (markerReach(shape_[k]) * widthPx_[k] + kSlackPx) / sidePx;
        reach_[k] = shape_[k] == MarkerShape::Circle ? reach : -reach;
    }
    widthsSidePx_ = sidePx;
}

std::optional<HoverIndex::Hit> HoverIndex::at(QPointF frame, double sidePx) const {
    if (entries_.empty() || !(sidePx > 0) || !std::isfinite(frame.x()) || !std::isfinite(frame.y()))
        return std::nullopt;
    widthsAt(sidePx);
    const double reach = (reachPx_ + kSlackPx) / sidePx;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cellOf(frame.x() - reach, frame.y() - reach, x0, y0);
    cellOf(frame.x() + reach, frame.y() + reach, x1, y1);
    std::size_t hits = 0;
    const Entry* top = nullptr;
    for (int cy = y0; cy <= y1; ++cy) {
        for (int cx = x0; cx <= x1; ++cx) {
            const std::size_t c = static_cast<std::size_t>(cy) * static_cast<std::size_t>(cells_) + cx;
            for (std::uint32_t i = starts_[c]; i < starts_[c + 1]; ++i) {
                const Entry& e = entries_[i];
                // Within its reach is all there is to a circle (markerCovers);
                // another shape must cover the pointer with its outline.
                const double reach = reach_[e.set], dx = frame.x() - e.x, dy = frame.y() - e.y;
                if (dx * dx + dy * dy > reach * reach) continue;
                // From the marker's centre to the pointer, in pixels, y down.
                const QPointF offset(dx * sidePx, -dy * sidePx);
                if (reach < 0 && !markerCovers(shape_[e.set], widthPx_[e.set], offset, kSlackPx)) continue;
                ++hits;
                if (!top || e.set > top->set || (e.set == top->set && e.index > top->index)) top = &e;
            }
        }
    }
    if (!top) return std::nullopt;
    return Hit{top->set, top->index, hits - 1};
}

}  // namespace velorin::ternary
