// A CellSink that keeps the cells of a sheet inside a window of rows and
// columns, with their kinds, sorted by row and column, a later cell at the
// same place replacing the earlier one as it comes (so a cell repeated a
// million times is held once). Texts may be cut to a number of bytes. The
// dump tool and the checks against other readers use it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/workbook/base/cell_sink.h"

namespace velorin::workbook {

class CellWindow : public CellSink {
public:
    struct Cell {
        std::uint32_t row = 0, col = 0;
        RawKind kind = RawKind::Number;
        double number = 0.0;
        std::string text;
        // For a text cut to the window's bound: the length of the whole text
        // in bytes; 0 for a text kept whole.
        std::uint64_t cutFrom = 0;
        bool operator==(const Cell&) const = default;
    };

    // Texts are kept to their first `maxTextBytes` bytes (cut at a character
    // boundary); by default they are kept whole.
    CellWindow(std::uint32_t maxRows, std::uint32_t maxCols, std::size_t maxTextBytes = SIZE_MAX)
        : maxRows_(maxRows), maxCols_(maxCols), maxTextBytes_(maxTextBytes) {}

    void cell(const RawCell& c) override;
    // The cells, sorted. Call once, after the sheet.
    std::vector<Cell> takeCells();
    // A non-empty cell lay outside the window.
    bool truncated() const { return truncated_; }

private:
    std::uint32_t maxRows_, maxCols_;
    std::size_t maxTextBytes_;
    std::vector<Cell> cells_;
    std::unordered_map<std::uint64_t, std::size_t> at_;  // row << 32 | col -> index in cells_
    bool truncated_ = false;
};

}  // namespace velorin::workbook
