/*
 * Turns cells that arrive in any order into header names and columns of equal length. cell() takes
 * the row of the first non-empty cell as the header row, sends cells below it to store(), and has
 * rebase() shift everything down when a higher row turns up. Column growth is counted against the
 * size limit on the way, and finish() checks the whole rectangle, names the headers and pads the
 * columns. finish() moves the columns out, so it is called once, after the last cell.
 */
#include "platform/workbook/table_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <utility>

#include "platform/workbook/workbook_error.h"

namespace velorin::workbook {

namespace {

// Shared-string indexes above this are stored without interning, so a
// hostile index cannot make the lookup table huge.
constexpr std::uint32_t kMaxInternIndex = 1u << 24;
// Rows reserved ahead from the file's own size hint, over all columns.
constexpr std::size_t kMaxReservedCells = 16u << 20;

// Takes plain decimal text: "0.500000000" becomes "0.5" and "2020.000000" becomes "2020". Without
// a dot nothing is cut, so the zeros of "100" stay.
std::string trimFraction(std::string s) {
    const std::size_t dot = s.find('.');
    if (dot == std::string::npos) return s;
    std::size_t end = s.size();
    while (end > dot + 1 && s[end - 1] == '0') --end;
    if (end == dot + 1) --end;
    s.resize(end);
    return s;
}

}  // namespace

// These letters have no zero digit, hence the 1 taken off before each division: column 27 gives n
// = 28, then "B", then n = 1 and "A", so "AB".
std::string columnLetters(std::uint32_t col) {
    std::string s;
    std::uint64_t n = static_cast<std::uint64_t>(col) + 1;
    while (n > 0) {
        const auto rem = static_cast<char>((n - 1) % 26);
        s.insert(s.begin(), static_cast<char>('A' + rem));
        n = (n - 1) / 26;
    }
    return s;
}

std::string generalNumberText(double v) {
    if (std::isnan(v)) return "#NUM!";
    if (std::isinf(v)) return v > 0 ? "#NUM!" : "-#NUM!";
    if (v == 0.0) return "0";
    const double a = std::fabs(v);
    const std::string sign = v < 0 ? "-" : "";
    constexpr int kWidth = 11;  // characters of a standard-width cell, sign aside
    char buf[64];
    if (a >= 1e-4 && a < 1e11) {
        // 2020 has 4 integer digits and gets 6 decimals; 1/3 counts its leading 0 as one digit and
        // gets 9.
        const int intDigits = a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
        const int decimals = std::max(0, kWidth - intDigits - 1);
        std::snprintf(buf, sizeof buf, "%.*f", decimals, a);
        std::string s = trimFraction(buf);
        // Rounding up may add a digit (9.9999999999 -> 10.000000000); trimFraction
        // removed the zeros it leaves.
        return sign + s;
    }
    // Scientific: mantissa digits so that the whole fits the width.
    int exp10 = static_cast<int>(std::floor(std::log10(a)));
    const int expDigits = std::abs(exp10) >= 100 ? 3 : 2;
    const int decimals = std::max(0, kWidth - 2 /*E+*/ - expDigits - 2 /*d.*/);
    std::snprintf(buf, sizeof buf, "%.*E", decimals, a);
    std::string s(buf);
    const std::size_t e = s.find('E');
    std::string mantissa = trimFraction(s.substr(0, e));
    // The exponent is read back from the printed text because rounding can raise it: 999999900000
    // prints as 1.00000E+12, although exp10 is 11.
    int exponent = std::atoi(s.c_str() + e + 1);
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return sign + mantissa + ebuf;
}

TableBuilder::TableBuilder(std::string fileName) : fileName_(std::move(fileName)) {}

void TableBuilder::expectRows(std::size_t rows) { expectedRows_ = rows; }

// Counts the rows a column gains, empty ones included. Callers run it before they extend the
// column, so the limit stops the growth itself.
void TableBuilder::grow(std::size_t added) {
    cellsHeld_ += added;
    if (cellsHeld_ > kMaxTableCells)
        throw WorkbookError(fileName_ + ": the sheet is too large to read (more than " +
                            std::to_string(kMaxTableCells) + " cells between its first and last ones)");
}

void TableBuilder::rebase(std::uint32_t newBase) {
    // A cell above the header row arrived (cells out of order): every row moves
    // down by `shift` and the old header row becomes a data row.
    const std::size_t shift = baseRow_ - newBase;
    // With the base moving from row 5 to row 2, shift is 3: sheet row 6 goes from data row 0 to 3,
    // and the old header becomes data row 2. Columns with no cell are passed over, as finish()
    // pads them.
    for (Slot& s : slots_) {
        const bool hasData = s.column.size() > 0;
        if (!hasData && !s.header.present) continue;
        grow(shift);
        if (hasData)
            s.column.insertEmptyFront(shift);
        else
            s.column.resizeWithEmpty(shift);
        if (s.header.present) {
            HeaderCell h = std::move(s.header);
            s.header = HeaderCell{};
            RawCell c;
            c.kind = h.kind;
            c.number = h.number;
            c.text = h.text;
            // Row shift - 1 already exists as an empty row, so store() only fills it and the size
            // is not counted twice.
            store(s, shift - 1, c);
        }
    }
    dataRows_ += shift;
    baseRow_ = newBase;
}

// The caches hold the pool index plus 1, so 0 means not pooled yet. A shared index must stand for
// one text throughout, because once it is cached the text of later cells is not looked at.
std::size_t TableBuilder::poolIndexFor(Slot& s, const RawCell& c) {
    if (c.kind == RawKind::Boolean) {
        std::uint32_t& slot = c.number != 0.0 ? s.truePool : s.falsePool;
        if (slot == 0) slot = static_cast<std::uint32_t>(s.column.poolText(c.number != 0.0 ? "TRUE" : "FALSE") + 1);
        return slot - 1;
    }
    if (c.kind == RawKind::Text && c.sharedIndex != RawCell::kNoSharedIndex && c.sharedIndex < kMaxInternIndex) {
        if (s.sharedToPool.size() <= c.sharedIndex) s.sharedToPool.resize(c.sharedIndex + 1, 0);
        std::uint32_t& slot = s.sharedToPool[c.sharedIndex];
        if (slot == 0) slot = static_cast<std::uint32_t>(s.column.poolText(c.text) + 1);
        return slot - 1;
    }
    return s.column.poolText(c.text);
}

void TableBuilder::store(Slot& s, std::size_t dataRow, const RawCell& c) {
    Column& col = s.column;
    if (dataRow < col.size()) {
        if (c.kind == RawKind::Number)
            col.setNumber(dataRow, c.number);
        else
            col.setPooledText(dataRow, poolIndexFor(s, c));
        return;
    }
    grow(dataRow + 1 - col.size());
    // A column reserves at its first data cell, from a budget all columns share: with a hint of
    // 1,000,000 rows, 16 columns get it in full, the next gets the remaining 777,216 and later
    // ones none.
    if (expectedRows_ > 0 && col.size() == 0 && reserved_ < kMaxReservedCells) {
        const std::size_t want = std::min(expectedRows_, kMaxReservedCells - reserved_);
        if (want > dataRow) {
            col.reserve(want);
            reserved_ += want;
        }
    }
    col.resizeWithEmpty(dataRow);
    if (c.kind == RawKind::Number)
        col.pushNumber(c.number);
    else
        col.pushPooledText(poolIndexFor(s, c));
}

void TableBuilder::cell(const RawCell& c) {
    // Leaving before any state changes means an empty text neither starts the table, nor widens
    // it, nor clears an earlier cell.
    if ((c.kind == RawKind::Text || c.kind == RawKind::Error) && c.text.empty()) return;
    if (c.col >= kMaxColumns)
        throw WorkbookError(fileName_ + ": a cell lies beyond the last column a sheet can have (XFD)");
    if (!started_) {
        started_ = true;
        baseRow_ = c.row;
        minCol_ = maxCol_ = c.col;
    } else if (c.row < baseRow_) {
        rebase(c.row);
    }
    if (slots_.size() <= c.col) slots_.resize(c.col + 1);
    minCol_ = std::min(minCol_, c.col);
    maxCol_ = std::max(maxCol_, c.col);
    Slot& s = slots_[c.col];
    if (c.row == baseRow_) {
        s.header.present = true;
        s.header.kind = c.kind;
        s.header.number = c.number;
        s.header.text.assign(c.text);
        return;
    }
    const std::size_t dataRow = static_cast<std::size_t>(c.row - baseRow_) - 1;
    store(s, dataRow, c);
    dataRows_ = std::max(dataRows_, dataRow + 1);
}

WorksheetTable TableBuilder::finish() {
    WorksheetTable t;
    if (!started_) return t;
    const std::size_t ncols = static_cast<std::size_t>(maxCol_ - minCol_) + 1;
    // The running count covers column lengths only. Two cells at opposite corners of a sheet of
    // 16,384 columns and 1,048,576 rows add about a million there, but over 17 billion here.
    if (ncols * (dataRows_ + 1) > kMaxTableCells)
        throw WorkbookError(fileName_ + ": the sheet is too large to read (" + std::to_string(ncols) + " columns by " +
                            std::to_string(dataRows_ + 1) + " rows)");

    // Header names: real texts first, so made-up names can avoid them.
    std::vector<std::string> raw(ncols);
    std::vector<bool> real(ncols, false);
    std::unordered_set<std::string> reserved;
    for (std::size_t i = 0; i < ncols; ++i) {
        const HeaderCell& h = slots_[minCol_ + i].header;
        if (!h.present) continue;
        switch (h.kind) {
        case RawKind::Number: raw[i] = generalNumberText(h.number); break;
        case RawKind::Boolean: raw[i] = h.number != 0.0 ? "TRUE" : "FALSE"; break;
        case RawKind::Text:
        case RawKind::Error: raw[i] = h.text; break;
        }
        real[i] = true;
        reserved.insert(raw[i]);
    }
    std::unordered_set<std::string> used;
    t.headers.reserve(ncols);
    for (std::size_t i = 0; i < ncols; ++i) {
        std::string base = real[i] ? raw[i] : "Column " + columnLetters(static_cast<std::uint32_t>(minCol_ + i));
        std::string name = base;
        // For the headers "x", "x", "x (2)" the second column skips "x (2)", which is reserved,
        // and becomes "x (3)". The third is not in used yet and keeps its name.
        if (used.count(name) || (!real[i] && reserved.count(name))) {
            for (std::size_t n = 2;; ++n) {
                name = base + " (" + std::to_string(n) + ")";
                if (!used.count(name) && !reserved.count(name)) break;
            }
        }
        used.insert(name);
        t.headers.push_back(std::move(name));
    }

    t.rowCount = dataRows_;
    t.headerRow = baseRow_ + 1;
    t.columns.reserve(ncols);
    for (std::size_t i = 0; i < ncols; ++i) {
        Column& col = slots_[minCol_ + i].column;
        // Columns end at their own last cell until here; one without data cells becomes entirely
        // empty.
        col.resizeWithEmpty(dataRows_);
        t.columns.push_back(std::move(col));
    }
    slots_.clear();
    return t;
}

}  // namespace velorin::workbook
