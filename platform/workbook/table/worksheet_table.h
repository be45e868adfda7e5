// The cells of one worksheet as the rest of the program sees them: header names
// in sheet order and one column of cells per header. A cell holds a number, a
// text or nothing. A data row's row key is its position among the data rows,
// counting from 0, which is also its index in every column.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/table/growing_array.h"
#include "platform/workbook/table/text_pool.h"

namespace velorin::workbook {

enum class CellKind : std::uint8_t { Empty, Number, Text };

class TableBuilder;

// The contents of a column's cells, in the narrowest form that holds them
// all: numbers only as doubles, texts only as 32-bit indexes into the text
// pool, a mix as a kind byte and a double (a number, or a text's index) each.
class CellStore {
public:
    std::size_t size() const { return n_; }
    CellKind kind(std::size_t i) const { return uniform_ != kMixed ? uniform_ : kinds_[i]; }
    // The number of a Number cell.
    double number(std::size_t i) const { return uniform_ == CellKind::Text ? 0.0 : values_[i]; }
    // The pool index of a Text cell.
    std::size_t textIndex(std::size_t i) const {
        return uniform_ == CellKind::Text ? texts_[i] : static_cast<std::size_t>(values_[i]);
    }
    // The number, or the pool index of a text, of cell i.
    double value(std::size_t i) const { return uniform_ == CellKind::Text ? texts_[i] : values_[i]; }

    // `value` is the number, or the pool index of a text.
    void push(CellKind kind, double value) {
        // The usual case, inline: one more cell of the kind every cell has.
        if (kind == uniform_ && n_ != 0) {
            if (kind == CellKind::Number) {
                values_.push_back(value);
                ++n_;
                return;
            }
            if (value <= kMaxTextIndex) {
                texts_.push_back(static_cast<std::uint32_t>(value));
                ++n_;
                return;
            }
        }
        pushOther(kind, value);
    }
    void setLast(CellKind kind, double value);
    void reverse();
    // Room for about `n` cells, taken when the first cell shows which form they need.
    void reserve(std::size_t n) { hint_ = n; }
    std::size_t memoryBytes() const;

private:
    static constexpr CellKind kMixed = CellKind::Empty;    // a kind no stored cell has
    static constexpr double kMaxTextIndex = 4294967295.0;  // the largest 32-bit index
    void pushOther(CellKind kind, double value);
    void toMixed();

    CellKind uniform_ = kMixed;  // the kind of every cell; kMixed before the first and for a mix
    std::size_t n_ = 0;
    std::size_t hint_ = 0;
    GrowingArray<CellKind> kinds_;       // a mix only
    GrowingArray<double> values_;        // numbers only, or a mix
    GrowingArray<std::uint32_t> texts_;  // texts only
};

// One column of cells. It knows its length and stores its non-empty cells
// only, in row order (see CellStore; a text is an index into a pool the
// columns of one table share, where each text is held once). An empty cell
// costs next to nothing: rows before
// the first cell and after the last nothing, rows between cells one bit each
// where the cells are not contiguous. A copy shares the cells it was copied
// from, which are never changed while shared (a change to a shared column
// copies them first), so copying a column costs the same however long it is.
class Column {
public:
    std::size_t size() const { return size_; }
    CellKind kind(std::size_t row) const {
        const std::size_t i = slot(row);
        return i == kNone ? CellKind::Empty : cells_->store.kind(i);
    }
    // The number of a Number cell (0 for an empty one).
    double number(std::size_t row) const {
        const std::size_t i = slot(row);
        return i == kNone ? 0.0 : cells_->store.number(i);
    }
    // The text of a Text cell (empty for any other).
    std::string_view text(std::size_t row) const {
        const std::size_t i = slot(row);
        if (i == kNone || cells_->store.kind(i) != CellKind::Text) return {};
        return cells_->pool->at(cells_->store.textIndex(i));
    }

    // Building a column cell by cell, at its end.
    void pushEmpty() { ++size_; }
    void pushNumber(double v) {
        append(size_, CellKind::Number, v);
        ++size_;
    }
    void pushText(std::string_view s);

    // Texts in the pool this column draws on (shared with the other columns of its table).
    std::size_t poolSize() const { return cells_ && cells_->pool ? cells_->pool->size() : 0; }
    const TextPool* pool() const { return cells_ ? cells_->pool.get() : nullptr; }
    // Bytes held by the cells, not counting the shared pool (for memory figures).
    std::size_t memoryBytes() const;

    // Same length, and the same kind and content in every row.
    bool operator==(const Column& other) const;

private:
    friend class TableBuilder;
    static constexpr std::size_t kNone = ~std::size_t{0};

    struct Cells {
        std::size_t offset = 0;  // the row of the first cell
        std::size_t end = 0;     // one past the row of the last cell
        std::size_t dense = 0;   // rows from `offset` on that all hold a cell: cell i is row offset + i
        CellStore store;
        // Once a row without a cell lies between two cells: bit r (from `offset`)
        // tells whether row offset + r holds a cell, and ranks[w] counts the
        // cells before word w.
        std::vector<std::uint64_t> bits;
        std::vector<std::uint32_t> ranks;
        std::shared_ptr<TextPool> pool;
    };

    std::size_t slot(std::size_t row) const {
        if (!cells_ || row < cells_->offset) return kNone;
        const Cells& c = *cells_;
        const std::size_t r = row - c.offset;
        if (r < c.dense) return r;
        const std::size_t w = r >> 6;
        if (w >= c.bits.size()) return kNone;
        const std::uint64_t bit = std::uint64_t{1} << (r & 63);
        if (!(c.bits[w] & bit)) return kNone;
        return c.ranks[w] + static_cast<std::size_t>(std::popcount(c.bits[w] & (bit - 1)));
    }

    // The cells, copied first when another column shares them.
    Cells& own();
    // A cell at `row`, which is at or after the row of the last cell (the same
    // row replaces that cell). The length is left as it is.
    void append(std::size_t row, CellKind kind, double value) {
        // The usual case, inline: the row right after the last of a column without gaps.
        Cells* c = cells_.get();
        if (c && row == c->end && row - c->offset == c->dense && c->bits.empty() && cells_.use_count() == 1) {
            c->store.push(kind, value);
            ++c->dense;
            ++c->end;
            return;
        }
        appendOther(row, kind, value);
    }
    void appendOther(std::size_t row, CellKind kind, double value);
    // A cell in the row right after the last one of a column without gaps,
    // whose cells are its own; false, with nothing done, for any other column.
    bool appendNext(CellKind kind, double value) {
        Cells* c = cells_.get();
        if (!c || c->end - c->offset != c->dense || !c->bits.empty() || cells_.use_count() != 1) return false;
        c->store.push(kind, value);
        ++c->dense;
        ++c->end;
        return true;
    }
    // Calls f(row, kind, value) for every cell, in row order.
    template <class F>
    void forEachCell(F f) const {
        if (!cells_) return;
        const Cells& c = *cells_;
        std::size_t k = 0;
        for (; k < c.dense; ++k) f(c.offset + k, c.store.kind(k), c.store.value(k));
        for (std::size_t w = c.dense >> 6; w < c.bits.size(); ++w)
            for (std::uint64_t word = c.bits[w]; word != 0; word &= word - 1) {
                const std::size_t r = (w << 6) + static_cast<std::size_t>(std::countr_zero(word));
                if (r < c.dense) continue;
                f(c.offset + r, c.store.kind(k), c.store.value(k));
                ++k;
            }
    }

    std::size_t size_ = 0;
    std::shared_ptr<Cells> cells_;  // null while the column holds no cell
};

struct WorksheetTable {
    std::vector<std::string> headers;  // header names, sheet order, unique
    std::vector<Column> columns;       // one per header, each rowCount long
    std::size_t rowCount = 0;          // number of data rows
    // The header row's number as the spreadsheet shows it (from 1); data row k
    // is sheet row headerRow + 1 + k. 0 for a sheet with no cell at all.
    std::uint32_t headerRow = 0;

    // Index of the column whose header equals `name`, or -1.
    std::ptrdiff_t columnIndex(std::string_view name) const {
        for (std::size_t i = 0; i < headers.size(); ++i)
            if (headers[i] == name) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    // Bytes held by the cells, the texts and the header names (for memory figures).
    std::size_t memoryBytes() const;
};

}  // namespace velorin::workbook
