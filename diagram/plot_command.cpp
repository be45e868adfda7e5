#include "diagram/plot_command.h"

#include <stdexcept>

namespace velorin::diagram {
// Placeholder; the Plot command is being written.
void btnPlot(const AppState&, PlotUi&) { throw std::runtime_error("not built yet"); }
}  // namespace velorin::diagram
