// A CellSink that keeps the cells of a sheet inside a window of rows and
// columns, with their kinds, sorted by row and column, a later cell at the
// same place replacing the earlier one. The dump tool and the checks against
// other readers use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/workbook/cell_sink.h"

namespace velorin::workbook {

class CellWindow : public CellSink {
public:
    struct Cell {
        std::uint32_t row = 0, col = 0;
        RawKind kind = RawKind::Number;
        double number = 0.0;
        std::string text;
        bool operator==(const Cell&) const = default;
    };

    CellWindow(std::uint32_t maxRows, std::uint32_t maxCols) : maxRows_(maxRows), maxCols_(maxCols) {}

    void cell(const RawCell& c) override;
    // The cells, sorted, duplicates resolved. Call once, after the sheet.
    std::vector<Cell> takeCells();
    // A non-empty cell lay outside the window.
    bool truncated() const { return truncated_; }

private:
    std::uint32_t maxRows_, maxCols_;
    std::vector<Cell> cells_;
    bool truncated_ = false;
};

}  // namespace velorin::workbook
