// What the figure widget's tooltip says about a drawn point. Whoever draws the
// point sets may hand the figure notes on them; the figure keeps them with
// its points, and the widget asks them about the point under the pointer.
#pragma once

#include <QString>
#include <cstddef>

namespace velorin::ternary {

class PointNotes {
public:
    virtual ~PointNotes() = default;
    // Plain text about point `index` of point set `set` (both from 0, in the
    // order drawn); "\n" separates lines.
    virtual QString describe(std::size_t set, std::size_t index) const = 0;
};

}  // namespace velorin::ternary
