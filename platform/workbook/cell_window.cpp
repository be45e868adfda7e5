#include "platform/workbook/cell_window.h"

#include <algorithm>

namespace velorin::workbook {

void CellWindow::cell(const RawCell& c) {
    if ((c.kind == RawKind::Text || c.kind == RawKind::Error) && c.text.empty()) return;
    if (c.row >= maxRows_ || c.col >= maxCols_) {
        truncated_ = true;
        return;
    }
    cells_.push_back(Cell{c.row, c.col, c.kind, c.number, std::string(c.text)});
}

std::vector<CellWindow::Cell> CellWindow::takeCells() {
    std::stable_sort(cells_.begin(), cells_.end(),
                     [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    // Keep the last of each run of cells at one place.
    std::vector<Cell> out;
    out.reserve(cells_.size());
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (i + 1 < cells_.size() && cells_[i + 1].row == cells_[i].row && cells_[i + 1].col == cells_[i].col) continue;
        out.push_back(std::move(cells_[i]));
    }
    cells_.clear();
    return out;
}

}  // namespace velorin::workbook
