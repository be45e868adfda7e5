// The figure's scale: how many logical pixels an inch and a point are.
#pragma once

namespace velorin::ternary {

// Pixels per inch of every figure, in logical pixels (the paint device's own
// device-pixel ratio multiplies it): 1 point = 100/72 pixels.
inline constexpr double kPixelsPerInch = 100.0;
inline constexpr double kPixelsPerPoint = kPixelsPerInch / 72.0;

}  // namespace velorin::ternary
