/*
 * Handles the less common steps of building a column, plus its comparison and memory figures.
 * CellStore::push and Column::append deal inline with the usual next cell and pass the rest here.
 * A Column turns a row into a cell position and its CellStore holds the content there, so a new
 * cell has to update both together.
 */
#include "platform/workbook/table/worksheet_table.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace velorin::workbook {

// The first cell lands here too: uniform_ is kMixed both before any cell and for a mix, and only
// n_ tells the two apart.
void CellStore::pushOther(CellKind kind, double value) {
    if (n_ == 0) {
        uniform_ = kind;
        if (kind == CellKind::Text)
            texts_.reserve(hint_);
        else
            values_.reserve(hint_);
    } else if (uniform_ != kMixed && kind != uniform_) {
        toMixed();
    }
    // An index past 32 bits does not fit texts_, while a double holds it exactly up to 2^53, so
    // even a column of texts only turns to the mixed form.
    if (uniform_ == CellKind::Text && value > kMaxTextIndex) toMixed();
    if (uniform_ == CellKind::Number) {
        values_.push_back(value);
    } else if (uniform_ == CellKind::Text) {
        texts_.push_back(static_cast<std::uint32_t>(value));
    } else {
        kinds_.push_back(kind);
        values_.push_back(value);
    }
    ++n_;
}

void CellStore::setLast(CellKind kind, double value) {
    if (uniform_ != kMixed && (kind != uniform_ || (kind == CellKind::Text && value > kMaxTextIndex))) toMixed();
    if (uniform_ == CellKind::Text) {
        texts_.back() = static_cast<std::uint32_t>(value);
        return;
    }
    if (uniform_ == kMixed) kinds_.back() = kind;
    values_.back() = value;
}

void CellStore::toMixed() {
    // The kinds are filled in while uniform_ still names the old kind. Numbers can stay in
    // values_, which both forms use.
    kinds_.assign(n_, uniform_);
    if (uniform_ == CellKind::Text) {
        values_.assignFrom(texts_);
        texts_.release();
    }
    uniform_ = kMixed;
}

void CellStore::reverse() {
    std::reverse(kinds_.begin(), kinds_.end());
    std::reverse(values_.begin(), values_.end());
    std::reverse(texts_.begin(), texts_.end());
}

std::size_t CellStore::memoryBytes() const {
    return kinds_.capacity() * sizeof(CellKind) + values_.capacity() * sizeof(double) +
           texts_.capacity() * sizeof(std::uint32_t);
}

// The copy takes over the pool pointer, so texts stay shared and only cells, bits and ranks are
// duplicated.
Column::Cells& Column::own() {
    if (!cells_)
        cells_ = std::make_shared<Cells>();
    else if (cells_.use_count() > 1)
        cells_ = std::make_shared<Cells>(*cells_);
    return *cells_;
}

void Column::appendOther(std::size_t row, CellKind kind, double value) {
    Cells& c = own();
    if (c.store.size() == 0) {
        c.offset = row;
        c.end = row;
    } else if (row + 1 == c.end) {
        c.store.setLast(kind, value);  // a later cell at the same place replaces it
        return;
    } else if (row < c.end) {
        throw std::logic_error("Column::append: cells must come in row order");
    }
    const std::size_t r = row - c.offset;
    if (c.bits.empty() && r == c.dense) {
        ++c.dense;
    } else {
        if (c.bits.empty()) {
            // The first gap: every row so far holds a cell.
            c.bits.assign((c.dense + 63) / 64, ~std::uint64_t{0});
            // With dense = 70 there are two words, and the second keeps its low 6 bits (63). When
            // dense is a multiple of 64 the last word is full, and this mask would be 0 and erase
            // it.
            if (c.dense % 64) c.bits.back() = (std::uint64_t{1} << (c.dense % 64)) - 1;
            c.ranks.resize(c.bits.size());
            for (std::size_t w = 0; w < c.ranks.size(); ++w) c.ranks[w] = static_cast<std::uint32_t>(w * 64);
        }
        const std::size_t w = r >> 6;
        // The new cell is not stored yet, so size() is the number of cells before each word added
        // here, skipped words included.
        while (c.bits.size() <= w) {
            c.bits.push_back(0);
            c.ranks.push_back(static_cast<std::uint32_t>(c.store.size()));
        }
        c.bits[w] |= std::uint64_t{1} << (r & 63);
    }
    c.store.push(kind, value);
    c.end = row + 1;
}

void Column::pushText(std::string_view s) {
    Cells& c = own();
    if (!c.pool) c.pool = std::make_shared<TextPool>();
    const std::size_t index = c.pool->add(s);
    append(size_, CellKind::Text, static_cast<double>(index));
    ++size_;
}

std::size_t Column::memoryBytes() const {
    if (!cells_) return 0;
    const Cells& c = *cells_;
    return sizeof(Cells) + c.store.memoryBytes() + c.bits.capacity() * sizeof(std::uint64_t) +
           c.ranks.capacity() * sizeof(std::uint32_t);
}

bool Column::operator==(const Column& other) const {
    if (size_ != other.size_) return false;
    if (cells_ == other.cells_) return true;  // copies of one column
    for (std::size_t row = 0; row < size_; ++row) {
        const CellKind k = kind(row);
        if (k != other.kind(row)) return false;
        if (k == CellKind::Number && number(row) != other.number(row)) return false;
        // Texts are compared by content, since equal indexes mean nothing across two different
        // pools.
        if (k == CellKind::Text && text(row) != other.text(row)) return false;
    }
    return true;
}

std::size_t WorksheetTable::memoryBytes() const {
    std::size_t n = 0;
    std::vector<const TextPool*> pools;
    for (const Column& c : columns) {
        n += sizeof(Column) + c.memoryBytes();
        const TextPool* p = c.pool();
        if (p && std::find(pools.begin(), pools.end(), p) == pools.end()) {
            pools.push_back(p);
            n += p->memoryBytes();
        }
    }
    for (const std::string& h : headers) n += sizeof h + (h.capacity() > 15 ? h.capacity() + 1 : 0);
    return n;
}

}  // namespace velorin::workbook
