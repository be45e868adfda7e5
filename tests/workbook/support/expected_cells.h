// Cells as a reader hands them on, in the form the reader tests write their
// expectations in (row, column, kind, value), and the fixture workbooks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "platform/workbook/base/cell_sink.h"
#include "platform/workbook/table/cell_window.h"

namespace velorin::workbook::test_support {

inline std::string fixture(const std::string& name) { return std::string(VELORIN_FIXTURES) + "/" + name; }

// The .xlsx and .xlsm files in `dir`, and with `recursive` in its folders too.
inline std::vector<std::string> xlsxFilesIn(const std::filesystem::path& dir, bool recursive = false) {
    std::vector<std::string> out;
    if (!std::filesystem::is_directory(dir)) return out;
    const auto take = [&](const std::filesystem::directory_entry& e) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".xlsx" || ext == ".xlsm")) out.push_back(e.path().string());
    };
    if (recursive)
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) take(e);
    else
        for (const auto& e : std::filesystem::directory_iterator(dir)) take(e);
    return out;
}

using Value = std::variant<double, std::string, bool>;
struct Expected {
    std::uint32_t row, col;
    RawKind kind;
    Value value;
    bool operator==(const Expected&) const = default;
};

inline void PrintTo(const Expected& e, std::ostream* os) {
    *os << "[" << e.row << "," << e.col << "," << static_cast<int>(e.kind) << ",";
    std::visit([os](const auto& v) { *os << v; }, e.value);
    *os << "]";
}

// The cells a reader handed on, as expectations are written.
inline std::vector<Expected> expectedCells(const std::vector<CellWindow::Cell>& cells) {
    std::vector<Expected> out;
    for (const auto& c : cells) {
        Value v;
        if (c.kind == RawKind::Number)
            v = c.number;
        else if (c.kind == RawKind::Boolean)
            v = c.number != 0;
        else
            v = std::string(c.text);
        out.push_back({c.row, c.col, c.kind, v});
    }
    return out;
}

constexpr auto N = RawKind::Number;
constexpr auto S = RawKind::Text;
constexpr auto B = RawKind::Boolean;
constexpr auto E = RawKind::Error;

}  // namespace velorin::workbook::test_support
