// What the figure tests share: the plot area's size, where a triple lands in
// device pixels, and counting pixels of a colour.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <cmath>
#include <numbers>

#include "app/layout.h"
#include "platform/ternary/figure.h"

namespace velorin::ternary::figure_tests {

inline const QSize kPlotArea(app::layout::kPlotInteriorWidth, app::layout::kPlotInteriorHeight);
inline constexpr double kH = std::numbers::sqrt3 / 2;

// Where a triple lands in device pixels, from the laid-out corners.
inline QPointF devicePoint(const Figure::Layout& layout, Triple p) {
    const Triple n = normalised(p);
    return n.t * layout.top + n.l * layout.left + n.r * layout.right;
}

// Pixels of `image` inside `box` within `tolerance` of `colour`.
inline int countColour(const QImage& image, const QRect& box, QColor colour, int tolerance = 40) {
    int n = 0;
    const QRect r = box.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    }
    return n;
}

inline bool isRed(QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; }

}  // namespace velorin::ternary::figure_tests
