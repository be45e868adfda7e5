// The Plot button in the real window, headless: what each press shows in the
// plot area, the sum warning and the failures.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <sstream>

#include "app/option_menu.h"
#include "platform/ternary/figure_widget.h"
#include "tests/app/scripted_seams.h"

namespace velorin::app {
namespace {

using Kind = testing::ScriptedSeams::Kind;
using testing::ShownWindow;

void pick(OptionMenu* menu, const QString& entry) {
    ASSERT_TRUE(testing::pick(menu, entry)) << "the menu offers no entry \"" << entry.toStdString()
                                            << "\"; it offers: " << menu->choices().join(" | ").toStdString();
}

class PlotWindow : public ::testing::Test {
public:
    ShownWindow w;
    MainWindow& win = *w.win;

    void SetUp() override { open("plot_cases.xlsx"); }
    // File > Open on one of the fixture workbooks.
    void open(const char* name) {
        w.seams.fileNames.push_back(QStringLiteral(VELORIN_FIXTURES "/") + name);
        win.filemenu->actions().front()->trigger();
        QApplication::processEvents();
    }
    // Picks the sheet and the four columns Series, Q, F, L of it.
    void choose(const QString& sheet, const QString& apex = "Q", const QString& left = "F",
                const QString& right = "L") {
        pick(win.sheet_dropdown, sheet);
        pick(win.Apex_dropdown, apex);
        pick(win.LeftBase_dropdown, left);
        pick(win.RightBase_dropdown, right);
        pick(win.SeriesName_dropdown, "Series");
    }
    void press(const QString& marker = "40") {
        win.entry_MarkerSize->setText(marker);
        QTest::mouseClick(win.btn_plot, Qt::LeftButton);
        QApplication::processEvents();
    }
    const ternary::FigureWidget* shownFigure() const {
        return win.currentPlotArea()->findChild<ternary::FigureWidget*>();
    }
    int warnings() const {
        return static_cast<int>(std::count_if(w.seams.calls.begin(), w.seams.calls.end(),
                                              [](const auto& c) { return c.kind == Kind::Warn; }));
    }
    std::vector<std::string> plotDiagnostics() const {
        std::vector<std::string> lines;
        std::istringstream in(w.err.str());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("velorin: btnPlot: ", 0) == 0) lines.push_back(line);
        return lines;
    }
};

TEST_F(PlotWindow, DrawsOnePointSetPerSeriesInOrderOfFirstAppearance) {
    choose("Good");
    pick(win.Triplot_dropdown, "Blank Triplot");
    press();
    const auto* widget = shownFigure();
    ASSERT_NE(widget, nullptr) << w.err.str();
    EXPECT_NE(win.currentPlotArea(), win.plot_frame1);
    const ternary::Figure& fig = widget->figure();
    const auto entries = fig.legendEntries();
    ASSERT_EQ(entries.size(), 4u);
    const char* labels[] = {"A", "B", "(blank)", "C"};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(entries[k].label, labels[k]);
        EXPECT_EQ(entries[k].colour, ternary::Figure::cycleColour(k));
        EXPECT_EQ(entries[k].markerSize, 40);
    }
    // A blank diagram is titled with the chosen header names.
    EXPECT_EQ(fig.axisTitles(), (QStringList{"Q", "F", "L"}));
    // The figure fills the plot area inside its 1-pixel edge.
    EXPECT_EQ(widget->geometry(), QRect(1, 1, 698, 673));
    EXPECT_TRUE(plotDiagnostics().empty()) << w.err.str();
    EXPECT_EQ(warnings(), 0);

    // A template type gets its own titles whatever the columns.
    pick(win.Triplot_dropdown, "Sandstone Provenance (QmFLt)");
    press();
    ASSERT_NE(shownFigure(), nullptr);
    EXPECT_EQ(shownFigure()->figure().axisTitles(), (QStringList{"Qm", "F", "Lt"}));
}

TEST_F(PlotWindow, TwoPressesGiveTheSamePicture) {
    choose("Good");
    pick(win.Triplot_dropdown, "Sandstone");
    press();
    ASSERT_NE(shownFigure(), nullptr);
    const QImage first = win.currentPlotArea()->grab().toImage();
    // The same size written otherwise, with blanks or with the no-break spaces of a copied cell.
    for (const char* same : {" 4e1 ", "\u00A040\u00A0"}) {
        const QFrame* before = win.currentPlotArea();
        press(same);
        ASSERT_NE(win.currentPlotArea(), before) << same << ": not read as a size";
        ASSERT_NE(shownFigure(), nullptr) << same;
        EXPECT_EQ(win.currentPlotArea()->grab().toImage(), first) << same;
    }
}

TEST_F(PlotWindow, ABadMarkerSizeKeepsTheEarlierDiagram) {
    choose("Good");
    pick(win.Triplot_dropdown, "Blank Triplot");
    press();
    QFrame* area = win.currentPlotArea();
    const auto* figure = shownFigure();
    ASSERT_NE(figure, nullptr);
    for (const char* bad : {"abc", "", "4,5"}) {
        press(bad);
        EXPECT_EQ(win.currentPlotArea(), area) << bad;
        EXPECT_EQ(shownFigure(), figure) << bad;
    }
    EXPECT_EQ(plotDiagnostics().size(), 3u) << w.err.str();
}

// Each failing press leaves a fresh, empty plot area over the earlier diagram.
TEST_F(PlotWindow, FailuresLeaveAnEmptyPlotArea) {
    struct Case {
        const char* name;
        std::function<void(PlotWindow&)> arrange;
        int warnings;     // sum warnings this press shows
        int diagnostics;  // diagnostic lines the press writes
    };
    const Case cases[] = {
        {"text component", [](PlotWindow& t) { t.choose("Text"); }, 0, 1},
        {"same header twice", [](PlotWindow& t) { t.choose("Good", "Q", "F", "Q"); }, 0, 1},
        {"percentages", [](PlotWindow& t) { t.choose("Percent"); }, 1, 0},
        {"empty component", [](PlotWindow& t) { t.choose("Short"); }, 1, 0},
        // The apex's last pick failed: an empty sheet is held, which has no column "Q".
        {"a role without a column",
         [](PlotWindow& t) {
             t.open("with_empty_sheet.xlsx");
             pick(t.win.sheet_dropdown, "Empty");
             pick(t.win.Apex_dropdown, "Q");
         },
         0, 1},
    };
    pick(win.Triplot_dropdown, "Plutonic Rock");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("plot_cases.xlsx");
        choose("Good");
        press();
        ASSERT_NE(shownFigure(), nullptr) << w.err.str();
        QFrame* before = win.currentPlotArea();
        const int warningsBefore = warnings();
        const auto diagnosticsBefore = plotDiagnostics().size();
        c.arrange(*this);
        press();
        EXPECT_NE(win.currentPlotArea(), before);
        EXPECT_EQ(shownFigure(), nullptr);
        EXPECT_EQ(warnings() - warningsBefore, c.warnings);
        EXPECT_EQ(plotDiagnostics().size() - diagnosticsBefore, static_cast<std::size_t>(c.diagnostics)) << w.err.str();
    }
    const auto& warn =
        *std::find_if(w.seams.calls.begin(), w.seams.calls.end(), [](const auto& c) { return c.kind == Kind::Warn; });
    EXPECT_EQ(warn.title, "Sorvanel ");
    EXPECT_EQ(warn.text, "Sum of data should be 1\nPlease make necessary corrections..");
}

TEST_F(PlotWindow, NoRoleOrNoTypeEndsThePress) {
    // No role picked yet.
    press();
    EXPECT_EQ(shownFigure(), nullptr);
    ASSERT_EQ(plotDiagnostics().size(), 1u);

    // Every sum is 1 but no type has been chosen.
    choose("Good");
    press();
    EXPECT_EQ(shownFigure(), nullptr);
    EXPECT_EQ(plotDiagnostics().size(), 2u);
    EXPECT_EQ(warnings(), 0);

    // With a failing sum the warning comes first and nothing else happens.
    choose("Percent");
    press();
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(plotDiagnostics().size(), 2u);
}

TEST_F(PlotWindow, AHeaderOnlySheetDrawsTheTemplateWithoutPoints) {
    choose("HeaderOnly");
    pick(win.Triplot_dropdown, "Sandstone");
    press();
    ASSERT_NE(shownFigure(), nullptr) << w.err.str();
    EXPECT_EQ(shownFigure()->figure().pointSetCount(), 0u);
    EXPECT_TRUE(shownFigure()->figure().legendEntries().empty());
}

TEST_F(PlotWindow, RolesFromTwoSheetsAreCombinedByRowKey) {
    // Q, F, L from "Good" (five rows), then a series from "Percent" (one row):
    // rows 2 to 5 have no series and are not drawn, but still pass the sum test.
    choose("Good");
    pick(win.sheet_dropdown, "Percent");
    pick(win.SeriesName_dropdown, "Series");
    pick(win.Triplot_dropdown, "Blank Triplot");
    press();
    ASSERT_NE(shownFigure(), nullptr) << w.err.str();
    const auto entries = shownFigure()->figure().legendEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, "A");
    EXPECT_EQ(entries[1].label, "(blank)");
    // The titles still name the columns picked from the first sheet.
    EXPECT_EQ(shownFigure()->figure().axisTitles(), (QStringList{"Q", "F", "L"}));
}

}  // namespace
}  // namespace velorin::app
