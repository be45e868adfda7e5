// The merged table of a Plot press: the four role columns side by side by row
// key, the sum test over its rows, and its split into one point set per
// series. Apart from any drawing, so that each step can be checked on its own.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "diagram/records.h"

namespace velorin::diagram {

// One role column of the merged table: its cells by row key, empty past its end.
struct MergedColumn {
    const workbook::Column* column = nullptr;
    std::string name;  // the merged table's name for it

    workbook::CellKind kind(std::size_t row) const {
        return row < column->size() ? column->kind(row) : workbook::CellKind::Empty;
    }
    // The cell's number; not-a-number where it holds none: an empty cell, a
    // text, or a row past the column's end.
    double number(std::size_t row) const {
        return kind(row) == workbook::CellKind::Number ? column->number(row) : std::numeric_limits<double>::quiet_NaN();
    }
};

// The four role columns side by side, as long as the longest of them. The
// component columns carry the chosen header names; the series keeps "SeriesName".
struct MergedTable {
    MergedColumn series, apex, leftBase, rightBase;
    std::size_t rows = 0;
};

// Throws when a role has no column.
MergedTable mergeRoles(const AppState& state);

// apex + left base, then + right base, rounded to two decimals with halves to
// the even neighbour (so 0.995 passes and 1.005 does not reach 1.01).
double roundedSum(double apex, double leftBase, double rightBase);

// True when every row's rounded sum is exactly 1 (an empty component fails the
// row). Throws when a component cell holds a text or two component columns
// share a name.
bool allSumsAreOne(const MergedTable& table);

// One point set per distinct series value, in order of first appearance, each
// holding the rows that equal it exactly. The empty value makes one set that no
// row belongs to.
std::vector<PointSet> splitSeries(const MergedTable& table, double markerSize);

// How a series value is named in the legend: numbers in their shortest exact
// form, the empty value as "(blank)".
inline constexpr const char* kBlankSeriesLabel = "(blank)";

}  // namespace velorin::diagram
