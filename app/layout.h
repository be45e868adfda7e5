// The window's layout constants: every position of the window derives from
// them. The plot area's place and size are here too, since the tools and
// benchmarks draw the figure at the size it has there.
#pragma once

namespace velorin::app::layout {

inline constexpr int w = 1000;  // client-area width
inline constexpr int h = 750;   // client-area height; the plot area is h * 0.9 high
inline constexpr int col = 30;  // x of the labels; controls at col + 10, plot area at col + 200
inline constexpr int row = 5;   // added to every y of the control column and the plot area
inline constexpr int sze = 2;   // the labels' font size is sze * 5 points

// The plot area: where it lies and how large it is.
inline constexpr int kPlotX = col + 200;
inline constexpr int kPlotY = row + 30;
inline constexpr int kPlotWidth = 700;
inline constexpr int kPlotHeight = static_cast<int>(h * 0.9);
// Inside its 1-pixel edge, where the figure is shown: 698 x 673.
inline constexpr int kPlotEdgeWidth = 1;
inline constexpr int kPlotInteriorWidth = kPlotWidth - 2 * kPlotEdgeWidth;
inline constexpr int kPlotInteriorHeight = kPlotHeight - 2 * kPlotEdgeWidth;

}  // namespace velorin::app::layout
