#include "diagram/merged_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace velorin::diagram {
namespace {

using workbook::CellKind;
using workbook::Column;

const Column& roleColumn(const std::optional<RoleTable>& table, const char* role) {
    if (!table || !table->column) throw std::runtime_error(std::string("no column has been chosen for the ") + role);
    return *table->column;
}

std::string shortestNumber(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// A series value: the exact cell content. Numbers and texts never equal each
// other; the empty value (and a number that is not a number) equals no cell.
struct SeriesKey {
    CellKind kind;
    double number;
    std::string_view text;
    bool operator==(const SeriesKey& o) const {
        if (kind != o.kind) return false;
        if (kind == CellKind::Number) return number == o.number;
        return text == o.text;
    }
};
struct SeriesKeyHash {
    std::size_t operator()(const SeriesKey& k) const {
        if (k.kind == CellKind::Number) return std::hash<double>()(k.number);
        return std::hash<std::string_view>()(k.text) ^ 0x9e3779b97f4a7c15ULL;
    }
};

}  // namespace

double roundedSum(double apex, double leftBase, double rightBase) {
    const double sum = (apex + leftBase) + rightBase;
    // nearbyint rounds in the current mode, which is to-nearest-even.
    return std::nearbyint(sum * 100.0) / 100.0;
}

MergedTable mergeRoles(const AppState& state) {
    MergedTable m;
    m.series = {&roleColumn(state.df_data_SeriesName, "series name"), "SeriesName"};
    m.apex = {&roleColumn(state.df_data_Apex, "apex"), state.name_selectedApex.value_or("")};
    m.leftBase = {&roleColumn(state.df_data_LeftBase, "left base"), state.name_selectedLeftBase.value_or("")};
    m.rightBase = {&roleColumn(state.df_data_RightBase, "right base"), state.name_selectedRightBase.value_or("")};
    m.rows = std::max(
        {m.series.column->size(), m.apex.column->size(), m.leftBase.column->size(), m.rightBase.column->size()});
    return m;
}

bool allSumsAreOne(const MergedTable& m) {
    const MergedColumn* components[3] = {&m.apex, &m.leftBase, &m.rightBase};
    // Two component columns of one name cannot be told apart.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            if (components[a]->name == components[b]->name)
                throw std::runtime_error("two component columns are both named \"" + components[a]->name +
                                         "\": choose different columns");
    bool allOne = true;
    for (std::size_t row = 0; row < m.rows; ++row) {
        bool empty = false;
        for (const MergedColumn* c : components) {
            const CellKind k = c->kind(row);
            if (k == CellKind::Text)
                throw std::runtime_error("the column \"" + c->name + "\" holds a text in data row " +
                                         std::to_string(row + 1) + " (\"" + std::string(c->column->text(row)) +
                                         "\"), not a number");
            empty = empty || k == CellKind::Empty;
        }
        if (empty || roundedSum(m.apex.number(row), m.leftBase.number(row), m.rightBase.number(row)) != 1.0)
            allOne = false;
    }
    return allOne;
}

std::vector<PointSet> splitSeries(const MergedTable& m, double markerSize) {
    std::vector<PointSet> sets;
    std::unordered_map<SeriesKey, std::uint32_t, SeriesKeyHash> index;
    bool blankSeen = false;
    const auto newSet = [&](std::string label) {
        PointSet s;
        s.label = std::move(label);
        s.markerSize = markerSize;
        sets.push_back(std::move(s));
    };
    // First the set of every row, so that each set's points can then be
    // placed in room sized once: a million rows grown by doubling would hold
    // up to twice their bytes for a moment.
    constexpr std::uint32_t kNoSet = ~std::uint32_t{0};
    std::vector<std::uint32_t> setOfRow(m.rows, kNoSet);
    std::vector<std::size_t> counts;
    for (std::size_t row = 0; row < m.rows; ++row) {
        const CellKind kind = m.series.kind(row);
        if (kind == CellKind::Empty || (kind == CellKind::Number && std::isnan(m.series.number(row)))) {
            // The empty value is one series of its own, which no row belongs
            // to: it keeps its colour and legend entry but draws no point.
            if (!blankSeen) {
                newSet(kBlankSeriesLabel);
                counts.push_back(0);
            }
            blankSeen = true;
            continue;
        }
        const SeriesKey key{kind, kind == CellKind::Number ? m.series.number(row) : 0.0,
                            kind == CellKind::Text ? m.series.column->text(row) : std::string_view{}};
        const auto [it, inserted] = index.try_emplace(key, static_cast<std::uint32_t>(sets.size()));
        if (inserted) {
            newSet(kind == CellKind::Number ? shortestNumber(key.number) : std::string(key.text));
            counts.push_back(0);
        }
        setOfRow[row] = it->second;
        ++counts[it->second];
    }
    for (std::size_t k = 0; k < sets.size(); ++k) {
        sets[k].t.reserve(counts[k]);
        sets[k].l.reserve(counts[k]);
        sets[k].r.reserve(counts[k]);
        sets[k].rowKeys.reserve(counts[k]);
    }
    for (std::size_t row = 0; row < m.rows; ++row) {
        if (setOfRow[row] == kNoSet) continue;
        PointSet& s = sets[setOfRow[row]];
        s.t.push_back(m.apex.number(row));
        s.l.push_back(m.leftBase.number(row));
        s.r.push_back(m.rightBase.number(row));
        s.rowKeys.push_back(static_cast<std::uint32_t>(row));
    }
    return sets;
}

}  // namespace velorin::diagram
