// Builds a WorksheetTable from the cells a format reader hands on.
//
// The rules, the same for .xlsx and .xls:
// - Rows and columns that are entirely empty before the first non-empty ones
//   are skipped. The first non-empty row is the header row; the columns run
//   from the leftmost to the rightmost non-empty column of the whole sheet.
// - Every row after the header row up to the last non-empty row is a data row,
//   empty rows between them included (their cells are empty); rows after the
//   last non-empty one are not data rows. A data row's key is its index.
// - Header names: a text header is its text; a number is named by its text as
//   the spreadsheet shows it in the General format of a standard-width cell
//   (2020 -> "2020", 0.5 -> "0.5", 1/3 -> "0.333333333"); a boolean is "TRUE"
//   or "FALSE"; an error value is its text ("#N/A"). An empty header cell is
//   named after its spreadsheet column ("Column D"). A name taken already
//   gets the first free suffix " (2)", " (3)", ...; real header texts keep
//   their name at their first occurrence, and a made-up name never takes a
//   name that a real header has anywhere in the row.
// - Data cells: numbers stay numbers (dates are their serial numbers in the
//   workbook's own date system), texts stay texts, booleans become the texts
//   "TRUE"/"FALSE" and error values their text ("#DIV/0!"), as the
//   spreadsheet shows them. A text that is empty counts as an empty cell.
// - A later cell at the same place replaces the earlier one. Cells may come
//   in any order; row-major order is the fast path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/workbook/cell_sink.h"
#include "platform/workbook/worksheet_table.h"

namespace velorin::workbook {

class TableBuilder : public CellSink {
public:
    // The largest table (columns times rows, header row included, from the
    // first to the last non-empty row and column) that is read: about 900 MB
    // of cells. A hostile file with two cells a million rows and 16,384
    // columns apart would otherwise ask for a hundred gigabytes.
    static constexpr std::size_t kMaxTableCells = 100'000'000;
    // The widest sheet a spreadsheet can hold (column XFD).
    static constexpr std::uint32_t kMaxColumns = 16384;

    // `fileName` is used in error messages ("data.xlsx: ...").
    explicit TableBuilder(std::string fileName);

    void cell(const RawCell& c) override;
    // Room for about this many rows (a hint from the file, never trusted to
    // allocate more than a bounded amount).
    void expectRows(std::size_t rows) override;

    WorksheetTable finish();

private:
    struct HeaderCell {
        bool present = false;
        RawKind kind = RawKind::Number;
        double number = 0.0;
        std::string text;
    };
    struct Slot {
        Column column;  // data rows 0.. (sheet row base+1+i)
        HeaderCell header;
        std::vector<std::uint32_t> sharedToPool;    // shared index -> pool index + 1
        std::uint32_t truePool = 0, falsePool = 0;  // pool index + 1
    };

    void rebase(std::uint32_t newBase);
    void store(Slot& s, std::size_t dataRow, const RawCell& c);
    std::size_t poolIndexFor(Slot& s, const RawCell& c);
    void grow(std::size_t added);

    std::string fileName_;
    std::vector<Slot> slots_;  // by sheet column
    bool started_ = false;
    std::uint32_t baseRow_ = 0;  // sheet row of the header row
    std::size_t dataRows_ = 0;   // data rows seen so far (last non-empty + 1)
    std::uint32_t minCol_ = 0, maxCol_ = 0;
    std::size_t cellsHeld_ = 0;  // cells in all columns, padding included
    std::size_t expectedRows_ = 0;
    std::size_t reserved_ = 0;
};

// A number as the General format shows it in a standard-width cell.
std::string generalNumberText(double v);
// The spreadsheet letters of a column counted from 0 (0 -> "A", 26 -> "AA").
std::string columnLetters(std::uint32_t col);

}  // namespace velorin::workbook
