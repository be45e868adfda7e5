/*
 * Collects a sheet's cells in order of arrival, with a map from each place to its index so that a
 * repeat overwrites the held entry, and sorts them only when taken.
 */
#include "platform/workbook/table/cell_window.h"

#include <algorithm>
#include <string_view>

namespace velorin::workbook {

namespace {

// The length of `s` cut to at most `max` bytes without splitting a UTF-8 sequence.
std::size_t cutLength(std::string_view s, std::size_t max) {
    if (s.size() <= max) return s.size();
    // s[n] is the first byte dropped; while it continues a sequence the cut moves back, so "abé"
    // (4 bytes) at 3 keeps "ab".
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

void CellWindow::cell(const RawCell& c) {
    // Comes before the window test, so an empty text outside the window leaves truncated_ alone.
    if ((c.kind == RawKind::Text || c.kind == RawKind::Error) && c.text.empty()) return;
    if (c.row >= maxRows_ || c.col >= maxCols_) {
        truncated_ = true;
        return;
    }
    const std::size_t keep = cutLength(c.text, maxTextBytes_);
    Cell cell{
        c.row, c.col, c.kind, c.number, std::string(c.text.substr(0, keep)), keep < c.text.size() ? c.text.size() : 0};
    const auto [it, added] = at_.try_emplace(std::uint64_t{c.row} << 32 | c.col, cells_.size());
    if (added)
        cells_.push_back(std::move(cell));
    else
        cells_[it->second] = std::move(cell);
}

std::vector<CellWindow::Cell> CellWindow::takeCells() {
    std::sort(cells_.begin(), cells_.end(),
              [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    // Sorting moved the cells, so the indexes held here no longer match.
    at_.clear();
    return std::move(cells_);
}

}  // namespace velorin::workbook
