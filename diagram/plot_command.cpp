#include "diagram/plot_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "diagram/draw.h"
#include "diagram/plot_steps.h"
#include "diagram/records.h"
#include "diagram/templates/templates.h"

namespace velorin::diagram {
namespace {

using workbook::CellKind;
using workbook::Column;

constexpr double kFigureWidthInches = 13;
constexpr double kFigureHeightInches = 10;
constexpr double kAxisTitleSize = 12;  // points
constexpr double kGridOpacity = 0.6;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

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

std::optional<double> parseMarkerSize(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // Check the form by hand: strtod alone would also take "inf", "nan" and hex.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissaDigits = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissaDigits += digits();
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // The form is right, so strtod reads all of it (an exponent out of range
    // gives an infinite or zero size, which draws no markers). It reads in the
    // "C" locale: the decimal point is a point whatever the desktop's language.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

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
    std::unordered_map<SeriesKey, std::size_t, SeriesKeyHash> index;
    bool blankSeen = false;
    const auto newSet = [&](std::string label) {
        PointSet s;
        s.label = std::move(label);
        s.markerSize = markerSize;
        sets.push_back(std::move(s));
    };
    for (std::size_t row = 0; row < m.rows; ++row) {
        const CellKind kind = m.series.kind(row);
        if (kind == CellKind::Empty || (kind == CellKind::Number && std::isnan(m.series.number(row)))) {
            // The empty value is one series of its own, which no row belongs
            // to: it keeps its colour and legend entry but draws no point.
            if (!blankSeen) newSet(kBlankSeriesLabel);
            blankSeen = true;
            continue;
        }
        const SeriesKey key{kind, kind == CellKind::Number ? m.series.number(row) : 0.0,
                            kind == CellKind::Text ? m.series.column->text(row) : std::string_view{}};
        const auto [it, inserted] = index.try_emplace(key, sets.size());
        if (inserted) newSet(kind == CellKind::Number ? shortestNumber(key.number) : std::string(key.text));
        PointSet& s = sets[it->second];
        s.t.push_back(m.apex.number(row));
        s.l.push_back(m.leftBase.number(row));
        s.r.push_back(m.rightBase.number(row));
    }
    return sets;
}

void btnPlot(const AppState& state, PlotUi& ui) {
    // 1. Marker size; a bad one ends the press before anything changes.
    const std::string markerText = ui.markerSizeText();
    const std::optional<double> MSize = parseMarkerSize(markerText);
    if (!MSize) throw std::runtime_error("the marker size \"" + markerText + "\" is not a number");

    // 2. A fresh, empty plot area.
    ui.freshPlotArea();

    // 3. The merged table: series, apex, left base, right base, by row key.
    const MergedTable data_master = mergeRoles(state);

    // 4-5. The sum test: one warning per press, naming no row.
    const bool sumsOk = allSumsAreOne(data_master);
    ui.stageDone(PlotStage::MergedAndTested);
    if (!sumsOk) {
        ui.warn(kSumWarningTitle, kSumWarningText);
        return;
    }

    // 6. The figure.
    auto fig = std::make_shared<ternary::Figure>(kFigureWidthInches, kFigureHeightInches);

    // 7. The template of the chosen diagram type; "Blank Triplot" has none.
    if (!state.name_selectedTriplot)
        throw std::runtime_error("no diagram type has been chosen: pick one in the Triplot menu");
    const ClassificationTemplate* tmpl = templateFor(*state.name_selectedTriplot);
    if (tmpl) drawTemplate(*fig, *tmpl);

    // 8. One point set per series value, in order of first appearance.
    for (const PointSet& s : splitSeries(data_master, *MSize)) drawPointSet(*fig, s);

    // 9. Axis titles: the chosen header names on a blank diagram, the template's otherwise.
    const AxisTitles titles =
        tmpl ? tmpl->titles : AxisTitles{data_master.apex.name, data_master.leftBase.name, data_master.rightBase.name};
    fig->setAxisTitles(QString::fromStdString(titles.top), QString::fromStdString(titles.left),
                       QString::fromStdString(titles.right), kAxisTitleSize);

    // 10. Grid for major and minor ticks, then the legend.
    fig->showGrid(true, true, kGridOpacity);
    fig->showLegend();
    ui.stageDone(PlotStage::Drawn);

    // 11. Shown filling the plot area.
    ui.showFigure(std::move(fig));
}

}  // namespace velorin::diagram
