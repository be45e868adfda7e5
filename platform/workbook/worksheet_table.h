// The cells of one worksheet as the rest of the program sees them: header names
// in sheet order and one column of cells per header. A cell holds a number, a
// text or nothing. A data row's row key is its position among the data rows,
// counting from 0, which is also its index in every column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::workbook {

enum class CellKind : std::uint8_t { Empty, Number, Text };

// One column of cells, stored compactly: a kind byte per cell, a double per cell
// (the number, or for a text the index of its string in the column's pool).
// Equal texts may share one pooled string.
class Column {
public:
    std::size_t size() const { return kinds_.size(); }
    CellKind kind(std::size_t row) const { return kinds_[row]; }
    double number(std::size_t row) const { return values_[row]; }
    std::string_view text(std::size_t row) const { return texts_[static_cast<std::size_t>(values_[row])]; }

    void reserve(std::size_t rows) {
        kinds_.reserve(rows);
        values_.reserve(rows);
    }
    void pushEmpty() {
        kinds_.push_back(CellKind::Empty);
        values_.push_back(0.0);
    }
    void pushNumber(double v) {
        kinds_.push_back(CellKind::Number);
        values_.push_back(v);
    }
    void pushText(std::string_view s) {
        kinds_.push_back(CellKind::Text);
        values_.push_back(static_cast<double>(texts_.size()));
        texts_.emplace_back(s);
    }
    // A text already in the pool (see poolText), so repeated texts are stored once.
    void pushPooledText(std::size_t poolIndex) {
        kinds_.push_back(CellKind::Text);
        values_.push_back(static_cast<double>(poolIndex));
    }
    std::size_t poolText(std::string_view s) {
        texts_.emplace_back(s);
        return texts_.size() - 1;
    }
    std::size_t poolSize() const { return texts_.size(); }

    // Overwrite one cell already in the column (a later cell at the same place
    // wins). A replaced text stays in the pool unused.
    void setEmpty(std::size_t row) {
        kinds_[row] = CellKind::Empty;
        values_[row] = 0.0;
    }
    void setNumber(std::size_t row, double v) {
        kinds_[row] = CellKind::Number;
        values_[row] = v;
    }
    void setPooledText(std::size_t row, std::size_t poolIndex) {
        kinds_[row] = CellKind::Text;
        values_[row] = static_cast<double>(poolIndex);
    }
    // Puts `rows` empty cells before the first one.
    void insertEmptyFront(std::size_t rows) {
        kinds_.insert(kinds_.begin(), rows, CellKind::Empty);
        values_.insert(values_.begin(), rows, 0.0);
    }
    void shrinkToFit() {
        kinds_.shrink_to_fit();
        values_.shrink_to_fit();
        texts_.shrink_to_fit();
    }
    // Bytes held by the cells and their texts (for memory figures).
    std::size_t memoryBytes() const {
        std::size_t n = kinds_.capacity() * sizeof(CellKind) + values_.capacity() * sizeof(double) +
                        texts_.capacity() * sizeof(std::string);
        for (const std::string& t : texts_)
            if (t.capacity() > 15) n += t.capacity() + 1;
        return n;
    }
    // Pads with empty cells up to `rows`.
    void resizeWithEmpty(std::size_t rows) {
        if (rows > kinds_.size()) {
            kinds_.resize(rows, CellKind::Empty);
            values_.resize(rows, 0.0);
        }
    }

    bool operator==(const Column&) const = default;

private:
    std::vector<CellKind> kinds_;
    std::vector<double> values_;
    std::vector<std::string> texts_;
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
};

}  // namespace velorin::workbook
