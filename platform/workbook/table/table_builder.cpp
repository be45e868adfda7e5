#include "platform/workbook/table/table_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/workbook/base/workbook_error.h"

namespace velorin::workbook {

namespace {

// Shared-string indexes from here on are stored without interning. The
// readers' indexes are below the size of a table the workbook holds, so the
// lookup grows with the strings; this bounds it for any other caller.
constexpr std::uint32_t kMaxInternIndex = 1u << 26;
// Rows reserved ahead from the file's own size hint, over all columns.
constexpr std::size_t kMaxReservedCells = 16u << 20;
// Row bits (of columns with gaps) beyond which the table cannot be within
// kMaxTableCells: every column's bits lie between its first and last cell,
// give or take a word.
constexpr std::size_t kMaxRowBits = TableBuilder::kMaxTableCells + 64 * TableBuilder::kMaxColumns;

std::string trimFraction(std::string s) {
    const std::size_t dot = s.find('.');
    if (dot == std::string::npos) return s;
    std::size_t end = s.size();
    while (end > dot + 1 && s[end - 1] == '0') --end;
    if (end == dot + 1) --end;
    s.resize(end);
    return s;
}

// A header text as a name: cut to kMaxHeaderNameBytes, at a character's start.
std::string headerNameOf(std::string_view text) {
    if (text.size() <= kMaxHeaderNameBytes) return std::string(text);
    std::size_t n = kMaxHeaderNameBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text.substr(0, n));
}

}  // namespace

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
    int exponent = std::atoi(s.c_str() + e + 1);
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return sign + mantissa + ebuf;
}

TableBuilder::TableBuilder(std::string fileName) : fileName_(std::move(fileName)) {}

void TableBuilder::expectRows(std::size_t rows) { expectedRows_ = rows; }

void TableBuilder::tooLarge(const std::string& why) const {
    throw WorkbookError(fileName_ + ": the sheet is too large to read (" + why + ")");
}

void TableBuilder::tooManyCells() {
    // Only cells kept aside can repeat a place; once they are merged, the
    // cells left are all different places of the table.
    if (!compacted_) compactKept();
    if (cellsHeld_ > kMaxTableCells)
        tooLarge("more than " + std::to_string(kMaxTableCells) + " cells between its first and last ones");
}

void TableBuilder::compactKept() {
    compacted_ = true;
    for (Slot& s : slots_) {
        if (s.kept.empty()) continue;
        std::stable_sort(s.kept.begin(), s.kept.end(), [](const Kept& a, const Kept& b) { return a.row < b.row; });
        // The last of each run of one row is the one that stands.
        std::size_t out = 0;
        for (std::size_t i = 0; i < s.kept.size(); ++i) {
            if (i + 1 < s.kept.size() && s.kept[i + 1].row == s.kept[i].row) continue;
            s.kept[out++] = s.kept[i];
        }
        cellsHeld_ -= s.kept.size() - out;
        s.kept.resize(out);
    }
}

void TableBuilder::keep(Slot& s, std::uint32_t row, CellKind kind, double value) {
    if (s.kept.empty() && s.column.cells_) {
        // The first cell out of order: the column's cells so far go aside too.
        const Column::Cells& c = *s.column.cells_;
        s.kept.reserve(c.store.size() + 1);
        if (s.falling) {
            for (std::size_t i = 0; i < c.store.size(); ++i)
                s.kept.push_back(Kept{c.store.value(i), static_cast<std::uint32_t>(c.end - 1 - i), c.store.kind(i)});
        } else {
            s.column.forEachCell([&](std::size_t r, CellKind k, double v) {
                s.kept.push_back(Kept{v, static_cast<std::uint32_t>(r), k});
            });
        }
        bitsHeld_ -= c.bits.size() * 64;
        s.column = Column();
        s.falling = false;
    }
    s.kept.push_back(Kept{value, row, kind});
    countCell();
}

void TableBuilder::store(Slot& s, std::uint32_t row, CellKind kind, double value) {
    Column::Cells* c = s.column.cells_.get();
    if (c && row >= c->end && !s.falling && s.kept.empty()) {
        // The usual case: a row after the column's last one.
        const std::size_t bitsBefore = c->bits.size();
        s.column.append(row, kind, value);
        countCell();
        if (c->bits.size() != bitsBefore) countBits(c->bits.size() - bitsBefore);
        return;
    }
    if (!s.kept.empty()) return keep(s, row, kind, value);
    if (c && (s.falling || (row + 1 == c->offset && c->store.size() == 1))) {
        if (row + 1 == c->offset) {
            // One row above the cell before: taken as it comes, turned round at the end.
            s.falling = true;
            c->store.push(kind, value);
            c->offset = row;
            ++c->dense;
            return countCell();
        }
        if (s.falling && row == c->offset) {
            c->store.setLast(kind, value);  // a later cell at the same place replaces it
            return;
        }
    }
    if (c && (s.falling || row + 1 < c->end)) return keep(s, row, kind, value);
    if (c) return s.column.append(row, kind, value);  // the last cell's row: replaces it
    // The column's first cell.
    if (expectedRows_ > 0 && reserved_ < kMaxReservedCells) {
        const std::size_t want = std::min(expectedRows_, kMaxReservedCells - reserved_);
        s.column.own().store.reserve(want);
        reserved_ += want;
    }
    s.column.append(row, kind, value);
    countCell();
}

void TableBuilder::countBits(std::size_t words) {
    bitsHeld_ += words * 64;
    if (bitsHeld_ > kMaxRowBits)
        tooLarge("more than " + std::to_string(kMaxTableCells) + " cells between its first and last ones");
}

std::uint32_t TableBuilder::intern(std::string_view text) {
    const std::size_t full = std::hash<std::string_view>{}(text);
    const auto h = static_cast<std::uint32_t>(full ^ (full >> 32));
    if (hashSlots_.empty()) hashSlots_.resize(64);
    std::size_t mask = hashSlots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const HashSlot& slot = hashSlots_[i];
        if (slot.index == 0) break;
        if (slot.hash == h && pool_->at(slot.index - 1) == text) return slot.index - 1;
    }
    const auto index = static_cast<std::uint32_t>(pool_->add(text));
    if (++hashed_ * 2 > hashSlots_.size()) {
        growHash();
        mask = hashSlots_.size() - 1;
    }
    std::size_t i = h & mask;
    while (hashSlots_[i].index != 0) i = (i + 1) & mask;
    hashSlots_[i] = HashSlot{index + 1, h};
    return index;
}

void TableBuilder::growHash() {
    std::vector<HashSlot> slots(hashSlots_.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const HashSlot& held : hashSlots_) {
        if (held.index == 0) continue;
        std::size_t i = held.hash & mask;
        while (slots[i].index != 0) i = (i + 1) & mask;
        slots[i] = held;
    }
    hashSlots_.swap(slots);
}

std::uint32_t TableBuilder::textIndexOf(const RawCell& c) {
    if (runText_ != kNoRun) return runText_;
    if (c.kind == RawKind::Boolean) {
        std::uint32_t& index = c.number != 0.0 ? truePool_ : falsePool_;
        if (index == 0) index = intern(c.number != 0.0 ? "TRUE" : "FALSE") + 1;
        return index - 1;
    }
    if (c.kind == RawKind::Text && c.sharedIndex < kMaxInternIndex) {
        if (sharedToPool_.size() <= c.sharedIndex) sharedToPool_.resize(c.sharedIndex + std::size_t{1}, 0);
        // A shared-string table holds each text once already: its texts go
        // to the pool as they are first used, without a lookup.
        std::uint32_t& index = sharedToPool_[c.sharedIndex];
        if (index == 0) index = static_cast<std::uint32_t>(pool_->add(c.text) + 1);
        return index - 1;
    }
    return intern(c.text);
}

std::uint32_t TableBuilder::textIndexOf(Slot& s, const RawCell& c) {
    if (runText_ != kNoRun || c.kind != RawKind::Text || c.sharedIndex < kMaxInternIndex) return textIndexOf(c);
    if (s.lastText == kNoRun || pool_->at(s.lastText) != c.text) s.lastText = intern(c.text);
    return s.lastText;
}

void TableBuilder::cells(const RawCell& c, std::uint32_t count) {
    if (count == 0) return;
    const bool text = c.kind != RawKind::Number && !(c.kind != RawKind::Boolean && c.text.empty());
    if (count > 1 && text && c.col < kMaxColumns) runText_ = textIndexOf(c);
    RawCell one = c;
    try {
        for (std::uint32_t k = 0; k < count; ++k) {
            one.col = c.col + k;
            cell(one);
        }
    } catch (...) {
        runText_ = kNoRun;
        throw;
    }
    runText_ = kNoRun;
}

void TableBuilder::rebase(std::uint32_t newBase) {
    // A cell above the header row arrived (rows out of order): the cells of
    // the header row so far become data cells, and the new row the header row.
    const std::uint32_t oldBase = baseRow_;
    baseRow_ = newBase;
    for (const std::uint32_t col : headerColumns_) {
        Slot& s = slots_[col];
        HeaderCell& h = s.header;
        h.present = false;
        if (h.kind == RawKind::Number)
            store(s, oldBase, CellKind::Number, h.number);
        else
            store(s, oldBase, CellKind::Text, h.textIndex);
    }
    headerColumns_.clear();
}

void TableBuilder::cell(const RawCell& c) {
    if (placedInOrder(c)) return;
    if ((c.kind == RawKind::Text || c.kind == RawKind::Error) && c.text.empty()) return;
    if (c.col >= kMaxColumns)
        throw WorkbookError(fileName_ + ": a cell lies beyond the last column a sheet can have (XFD)");
    if (!started_) {
        started_ = true;
        baseRow_ = lastRow_ = c.row;
        minCol_ = maxCol_ = c.col;
    }
    if (slots_.size() <= c.col) slots_.resize(c.col + std::size_t{1});
    minCol_ = std::min(minCol_, c.col);
    maxCol_ = std::max(maxCol_, c.col);
    lastRow_ = std::max(lastRow_, c.row);
    if (c.row < baseRow_) rebase(c.row);
    Slot& s = slots_[c.col];
    if (c.row == baseRow_) {
        if (!s.header.present) headerColumns_.push_back(c.col);
        s.header.present = true;
        s.header.kind = c.kind;
        s.header.number = c.number;
        if (c.kind != RawKind::Number) s.header.textIndex = textIndexOf(c);
        return;
    }
    if (c.kind == RawKind::Number)
        store(s, c.row, CellKind::Number, c.number);
    else
        store(s, c.row, CellKind::Text, textIndexOf(s, c));
}

bool TableBuilder::placedInOrder(const RawCell& c) {
    // The usual case, in a few tests: a number, or a shared text stored
    // before, in the row after the last one of a column that has cells and
    // no gap, below the header row and within the columns seen.
    if (!started_ || c.row <= baseRow_ || c.col < minCol_ || c.col > maxCol_) return false;
    double value = c.number;
    CellKind kind = CellKind::Number;
    if (c.kind == RawKind::Text) {
        if (c.sharedIndex >= sharedToPool_.size() || sharedToPool_[c.sharedIndex] == 0) return false;
        value = sharedToPool_[c.sharedIndex] - 1;
        kind = CellKind::Text;
    } else if (c.kind != RawKind::Number) {
        return false;
    }
    Slot& s = slots_[c.col];
    Column::Cells* cells = s.column.cells_.get();
    if (!cells || c.row != cells->end || s.falling || !s.kept.empty()) return false;
    if (!s.column.appendNext(kind, value)) return false;
    lastRow_ = std::max(lastRow_, c.row);
    countCell();
    return true;
}

std::vector<std::string> TableBuilder::headerNames() const {
    const std::size_t ncols = static_cast<std::size_t>(maxCol_ - minCol_) + 1;
    // Real texts first, so made-up names can avoid them.
    std::vector<std::string> raw(ncols);
    std::vector<bool> real(ncols, false);
    // Views of the names in `raw` and `names`, whose strings stay where they
    // are once made: each name is held twice at most, however long.
    std::unordered_set<std::string_view> reserved;
    for (std::size_t i = 0; i < ncols; ++i) {
        const HeaderCell& h = slots_[minCol_ + i].header;
        if (!h.present) continue;
        switch (h.kind) {
        case RawKind::Number: raw[i] = generalNumberText(h.number); break;
        case RawKind::Boolean:
        case RawKind::Text:
        case RawKind::Error: raw[i] = headerNameOf(pool_->at(h.textIndex)); break;
        }
        real[i] = true;
        reserved.insert(raw[i]);
    }
    // Each name's suffix search goes on where the last one for that name
    // stopped: every suffix before it is taken for good, so all the searches
    // together try each name at most once.
    std::unordered_set<std::string_view> used;
    std::unordered_map<std::string, std::size_t> nextSuffix;
    std::vector<std::string> names(ncols);
    for (std::size_t i = 0; i < ncols; ++i) {
        std::string base = real[i] ? raw[i] : "Column " + columnLetters(static_cast<std::uint32_t>(minCol_ + i));
        std::string name = base;
        if (used.count(name) || (!real[i] && reserved.count(name))) {
            std::size_t& n = nextSuffix.try_emplace(base, 2).first->second;
            for (;; ++n) {
                name = base + " (" + std::to_string(n) + ")";
                if (!used.count(name) && !reserved.count(name)) break;
            }
            ++n;
        }
        names[i] = std::move(name);
        used.insert(names[i]);
    }
    return names;
}

Column TableBuilder::finishColumn(Slot& s) const {
    if (s.falling) {
        s.column.cells_->store.reverse();
        s.falling = false;
    }
    if (!s.kept.empty()) {
        // Rows written bottom-up come in falling order: reversed, they are in
        // order. Any other order is sorted, later cells after earlier ones.
        auto falling = [](const Kept& a, const Kept& b) { return a.row > b.row; };
        if (std::adjacent_find(s.kept.begin(), s.kept.end(),
                               [&](const Kept& a, const Kept& b) { return !falling(a, b); }) == s.kept.end())
            std::reverse(s.kept.begin(), s.kept.end());
        else
            std::stable_sort(s.kept.begin(), s.kept.end(), [](const Kept& a, const Kept& b) { return a.row < b.row; });
        Column col;
        col.own().store.reserve(s.kept.size());
        for (const Kept& k : s.kept) col.append(k.row, k.kind, k.value);
        std::vector<Kept>().swap(s.kept);
        s.column = std::move(col);
    }
    Column col = std::move(s.column);
    if (col.cells_) {
        // From sheet rows to data rows: data row 0 is the row below the header row.
        col.cells_->offset -= baseRow_ + std::size_t{1};
        col.cells_->end -= baseRow_ + std::size_t{1};
        col.cells_->pool = pool_;
    }
    col.size_ = static_cast<std::size_t>(lastRow_ - baseRow_);
    return col;
}

WorksheetTable TableBuilder::finish() {
    WorksheetTable t;
    if (!started_) return t;
    const std::size_t ncols = static_cast<std::size_t>(maxCol_ - minCol_) + 1;
    const std::size_t dataRows = static_cast<std::size_t>(lastRow_ - baseRow_);
    if (ncols * (dataRows + 1) > kMaxTableCells)
        tooLarge(std::to_string(ncols) + " columns by " + std::to_string(dataRows + 1) + " rows");
    t.headers = headerNames();
    t.rowCount = dataRows;
    t.headerRow = baseRow_ + 1;
    t.columns.reserve(ncols);
    for (std::size_t i = 0; i < ncols; ++i) t.columns.push_back(finishColumn(slots_[minCol_ + i]));
    slots_.clear();
    std::vector<std::uint32_t>().swap(sharedToPool_);
    std::vector<HashSlot>().swap(hashSlots_);
    pool_->shrinkToFit();
    return t;
}

}  // namespace velorin::workbook
