#include "selection/handlers.h"

#include <stdexcept>

namespace velorin::selection {
// Placeholder bodies; the selection handlers are being written.
void myOpen(AppState&, SelectionUi&) { throw std::runtime_error("not built yet"); }
void sheet_drop_cmd(AppState&, SelectionUi&) { throw std::runtime_error("not built yet"); }
void Apex_drop_cmd(AppState&, SelectionUi&) { throw std::runtime_error("not built yet"); }
void LeftBase_drop_cmd(AppState&, SelectionUi&) { throw std::runtime_error("not built yet"); }
void RightBase_drop_cmd(AppState&, SelectionUi&) { throw std::runtime_error("not built yet"); }
void SeriesName_drop_cmd(AppState&, SelectionUi&) { throw std::runtime_error("not built yet"); }
void Triplot_drop_cmd(AppState&, SelectionUi&, std::ostream&) { throw std::runtime_error("not built yet"); }
}  // namespace velorin::selection
