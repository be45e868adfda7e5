// Which drawn markers lie under a point of the figure: a grid over the
// markers' centres in the plane frame, built once per figure, so that an
// answer looks at the few markers near the pointer, never at all of them.
#pragma once

#include <QPointF>
#include <cstddef>
#include <cstdint>
#include <array>
#include <optional>
#include <vector>

#include "platform/ternary/figure.h"

namespace velorin::ternary {

class HoverIndex {
public:
    explicit HoverIndex(const Figure& figure);

    struct Hit {
        std::size_t set = 0, index = 0;  // the topmost marker: drawn last
        std::size_t others = 0;          // further markers under the point
    };
    // The markers that cover `frame` (a plane-frame point) with their own
    // shapes when the triangle's edge is `sidePx` pixels long and markers
    // keep their sizes in points (as drawn: marker_shape.h).
    std::optional<Hit> at(QPointF frame, double sidePx) const;

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        float x, y;                // plane frame
        std::uint32_t set, index;  // drawing order: set by set, point by point
    };
    std::size_t cellOf(double x, double y, int& cx, int& cy) const;
    // Each set's marker width at `sidePx`, worked out once for each size the
    // figure is shown at (a pointer rests many times at one size).
    void widthsAt(double sidePx) const;

    std::vector<Entry> entries_;         // sorted by cell, drawing order within a cell
    std::vector<std::uint32_t> starts_;  // cell c holds entries_[starts_[c], starts_[c + 1])
    std::vector<double> askedPx_;        // per set: the width its marker size asks for (markerAskedWidthPx)
    std::vector<MarkerShape> shape_;     // per set
    // Per shape, the largest width asked for by a set of that shape; 0 when none.
    std::array<double, kMarkerShapeCount> largestAskedPx_{};
    mutable double widthsSidePx_ = 0;      // the side that the four below are for
    mutable std::vector<double> widthPx_;  // per set: its markers' width there
    // Per set, in the plane frame: how far its markers reach from their
    // points, the pointer's slack included; negative for a shape other than
    // the circle, which must then be tested against its outline as well.
    mutable std::vector<double> reach_;
    mutable double reachPx_ = 0;  // how far any marker reaches from its point, in pixels
    double minX_ = 0, minY_ = 0, cell_ = 1;
    int cells_ = 1;  // per side
};

}  // namespace velorin::ternary
