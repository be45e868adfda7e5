// What a format reader hands on, cell by cell, while it walks one worksheet.
// Every format's reader feeds a CellSink; the table builder and the
// dump tool are sinks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velorin::workbook {

// The kinds a spreadsheet stores. The worksheet table keeps numbers and texts
// only; booleans and errors become the texts the spreadsheet shows.
enum class RawKind : std::uint8_t { Number, Text, Boolean, Error };

struct RawCell {
    std::uint32_t row = 0;  // from 0 (A1 is row 0, column 0)
    std::uint32_t col = 0;
    RawKind kind = RawKind::Number;
    double number = 0.0;    // Number; Boolean as 0 or 1
    std::string_view text;  // Text; Error as its text ("#DIV/0!"); valid during the call only
    // For a text taken from the workbook's shared-string table (.xlsx sst,
    // .xls SST), its index there, so a sink can store each distinct text once;
    // kNoSharedIndex for any other text.
    static constexpr std::uint32_t kNoSharedIndex = 0xFFFFFFFFu;
    std::uint32_t sharedIndex = kNoSharedIndex;
};

class CellSink {
public:
    virtual ~CellSink() = default;
    // Cells arrive in row-major order as the file stores them; a later cell at
    // the same place replaces an earlier one. Empty cells (blank, a formula with
    // no cached value, an empty text) are not passed on.
    virtual void cell(const RawCell& c) = 0;
    // The same cell in `count` places of its row, from column c.col on (a
    // cell that the file repeats). A sink may take the run in one step; by
    // default each place is handed on as a cell of its own.
    virtual void cells(const RawCell& c, std::uint32_t count) {
        RawCell one = c;
        for (std::uint32_t k = 0; k < count; ++k) {
            one.col = c.col + k;
            cell(one);
        }
    }
    // A hint, before the first cell, of how many rows the sheet says it spans
    // (from the file; may be wrong or hostile, so only a hint).
    virtual void expectRows(std::size_t rows) { (void)rows; }
};

// Passes on all but the first `skip` cells: the second, general read of a
// part whose fast scan gave up after handing on some cells.
class SkipFirstCells : public CellSink {
public:
    SkipFirstCells(CellSink& sink, std::uint64_t skip) : sink_(sink), skip_(skip) {}
    void cell(const RawCell& c) override {
        if (skip_ > 0)
            --skip_;
        else
            sink_.cell(c);
    }
    void cells(const RawCell& c, std::uint32_t count) override {
        const std::uint64_t skipped = std::min<std::uint64_t>(skip_, count);
        skip_ -= skipped;
        if (skipped == count) return;
        RawCell rest = c;
        rest.col = c.col + static_cast<std::uint32_t>(skipped);
        sink_.cells(rest, count - static_cast<std::uint32_t>(skipped));
    }
    void expectRows(std::size_t rows) override { sink_.expectRows(rows); }

private:
    CellSink& sink_;
    std::uint64_t skip_;
};

}  // namespace velorin::workbook
