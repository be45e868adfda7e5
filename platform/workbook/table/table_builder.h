// Builds a WorksheetTable from the cells a format reader hands on.
//
// The rules, the same for every format:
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
//   name that a real header has anywhere in the row. Naming takes time in
//   proportion to the columns, however many names repeat.
// - Data cells: numbers stay numbers (dates are their serial numbers in the
//   workbook's own date system), texts stay texts, booleans become the texts
//   "TRUE"/"FALSE" and error values their text ("#DIV/0!"), as the
//   spreadsheet shows them. A text that is empty counts as an empty cell.
// - A later cell at the same place replaces the earlier one. Cells may come
//   in any order: in row order, or one row above the other (rows written
//   bottom-up), they go straight into their columns; a column whose cells
//   come in any other order keeps them aside (16 bytes each) and puts them in
//   order once, at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/base/cell_sink.h"
#include "platform/workbook/base/limits.h"
#include "platform/workbook/table/worksheet_table.h"

namespace velorin::workbook {

class TableBuilder : public CellSink {
public:
    // The largest table (columns times rows, header row included, from the
    // first to the last non-empty row and column) that is read. Empty cells
    // cost next to nothing, but a table this large is beyond any use in the
    // program, and a hostile file could otherwise make the cells of two
    // corners a million rows and 16,384 columns apart into a table that the
    // plot would walk for minutes.
    static constexpr std::size_t kMaxTableCells = 100'000'000;
    // The widest sheet a spreadsheet can hold (column XFD).
    static constexpr std::uint32_t kMaxColumns = kMaxSheetColumns;

    // `fileName` is used in error messages ("data.xlsx: ...").
    explicit TableBuilder(std::string fileName);

    void cell(const RawCell& c) override;
    // A run of one cell over columns: its text is looked up once.
    void cells(const RawCell& c, std::uint32_t count) override;
    // Room for about this many rows (a hint from the file, never trusted to
    // allocate more than a bounded amount).
    void expectRows(std::size_t rows) override;

    WorksheetTable finish();

private:
    static constexpr std::uint32_t kNoRun = 0xFFFFFFFFu;  // no pool index
    struct HeaderCell {
        bool present = false;
        RawKind kind = RawKind::Number;
        double number = 0.0;         // a number
        std::uint32_t textIndex = 0;  // any other kind: the pool index of the text it shows
    };
    // A cell kept aside because it came before a cell of a later row of its
    // column; the column's kept cells are put in row order at the end.
    struct Kept {
        double value;
        std::uint32_t row;
        CellKind kind;
    };
    struct Slot {
        Column column;  // cells in row order, at the rows the sheet numbers them (from 0)
        // The column's cells came one row above the other (rows written
        // bottom-up): `column` holds them in the order they came, each one
        // row above the one before, and is turned round at the end.
        bool falling = false;
        std::vector<Kept> kept;  // once cells come out of order, all of them, in the order they came
        HeaderCell header;       // the cell in the header row as it stands so far
        // The pool index of the last text from no shared string stored in
        // the column: a run of one text is found without a lookup.
        std::uint32_t lastText = kNoRun;
    };

    bool placedInOrder(const RawCell& c);
    void rebase(std::uint32_t newBase);
    void store(Slot& s, std::uint32_t row, CellKind kind, double value);
    void keep(Slot& s, std::uint32_t row, CellKind kind, double value);
    // The pool index of the text a cell that is no number shows.
    std::uint32_t textIndexOf(const RawCell& c);
    std::uint32_t textIndexOf(Slot& s, const RawCell& c);
    std::uint32_t intern(std::string_view text);
    void growHash();
    [[noreturn]] void tooLarge(const std::string& why) const;
    void countCell() {
        if (++cellsHeld_ > kMaxTableCells) tooManyCells();
    }
    void tooManyCells();
    void countBits(std::size_t words);
    void compactKept();
    std::vector<std::string> headerNames() const;
    Column finishColumn(Slot& s) const;

    std::string fileName_;
    std::vector<Slot> slots_;                   // by sheet column
    std::vector<std::uint32_t> headerColumns_;  // columns with a header cell
    bool started_ = false;
    std::uint32_t baseRow_ = 0;  // sheet row of the header row
    std::uint32_t lastRow_ = 0;  // sheet row of the last non-empty row
    std::uint32_t minCol_ = 0, maxCol_ = 0;
    std::size_t cellsHeld_ = 0;  // cells in the columns and kept aside, replaced ones included
    std::size_t bitsHeld_ = 0;   // row bits of the columns with gaps
    bool compacted_ = false;
    std::size_t expectedRows_ = 0;
    std::size_t reserved_ = 0;
    // The table's texts, each distinct text once, whatever cells show it
    // (the texts of a shared-string table by their index, any other by a
    // lookup among the texts held).
    std::shared_ptr<TextPool> pool_ = std::make_shared<TextPool>();
    // The pool's texts looked up by hash (open addressing); the texts of a
    // shared-string table are not among them.
    struct HashSlot {
        std::uint32_t index = 0;  // pool index + 1; 0 for an empty slot
        std::uint32_t hash = 0;
    };
    std::vector<HashSlot> hashSlots_;
    std::size_t hashed_ = 0;  // texts in hashSlots_
    // The pool index of the text of the run being placed (cells), or kNoRun.
    std::uint32_t runText_ = kNoRun;
    std::vector<std::uint32_t> sharedToPool_;     // shared index -> pool index + 1
    std::uint32_t truePool_ = 0, falsePool_ = 0;  // pool index + 1
};

// The most bytes of a header cell's text a header name takes: a longer text
// is cut at the last character that fits (names are for lists and legends,
// and a sheet of 16,384 long headers must not cost gigabytes in names).
inline constexpr std::size_t kMaxHeaderNameBytes = 1024;

// A number as the General format shows it in a standard-width cell.
std::string generalNumberText(double v);
// The spreadsheet letters of a column counted from 0 (0 -> "A", 26 -> "AA").
std::string columnLetters(std::uint32_t col);

}  // namespace velorin::workbook
