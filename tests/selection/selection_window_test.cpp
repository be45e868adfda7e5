// Opening a workbook and picking the sheet, the role columns and the diagram
// type in the real window, headless, with the open-file dialog scripted; and
// opening a workbook by dropping it on the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <sstream>

#include "app/option_menu.h"
#include "platform/ternary/figure_widget.h"
#include "tests/app/scripted_seams.h"

namespace velorin::app {
namespace {

using selection::Menu;
using testing::ShownWindow;

QString fixture(const char* name) { return QStringLiteral(VELORIN_FIXTURES "/") + name; }

void pick(OptionMenu* menu, const QString& entry) {
    ASSERT_TRUE(testing::pick(menu, entry)) << "the menu offers no entry \"" << entry.toStdString()
                                            << "\"; it offers: " << menu->choices().join(" | ").toStdString();
}

std::vector<std::string> cells(const workbook::Column& c) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < c.size(); ++i) {
        switch (c.kind(i)) {
        case workbook::CellKind::Empty: out.push_back(""); break;
        case workbook::CellKind::Number: out.push_back(std::to_string(c.number(i))); break;
        case workbook::CellKind::Text: out.emplace_back(c.text(i)); break;
        }
    }
    return out;
}

class SelectionWindow : public ::testing::Test {
protected:
    ShownWindow w;
    MainWindow& win = *w.win;

    void open(const QString& path) {
        w.seams.fileNames.push_back(path);
        win.filemenu->actions().front()->trigger();  // File > Open
        QApplication::processEvents();
    }
    QStringList columnChoices(Menu m) { return win.menu(m)->choices(); }
    QString shown(Menu m) { return win.menu(m)->displayedText(); }
    std::vector<std::string> diagnostics() {
        std::vector<std::string> lines;
        std::istringstream in(w.err.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string lastDiagnostic() {
        const auto lines = diagnostics();
        return lines.empty() ? "" : lines.back();
    }
    int diagnosticCount() { return static_cast<int>(diagnostics().size()); }
};

TEST_F(SelectionWindow, OpenListsTheSheetsAndLoadsNothing) {
    // A workbook with a single sheet: that sheet too waits for the user's pick.
    open(fixture("changed_before.xlsx"));
    EXPECT_EQ(win.sheet_dropdown->choices(), QStringList{"Data"});
    EXPECT_EQ(shown(Menu::Sheet), "");
    EXPECT_FALSE(win.state().df.has_value());

    open(fixture("data_notes.xlsx"));
    EXPECT_EQ(win.sheet_dropdown->choices(), (QStringList{"Data", "Notes"}));
    EXPECT_EQ(shown(Menu::Sheet), "");
    EXPECT_EQ(win.state().file_name_open, fixture("data_notes.xlsx").toStdString());
    EXPECT_FALSE(win.state().df.has_value());
    // The column menus still offer their single empty entry.
    for (Menu m : {Menu::Apex, Menu::LeftBase, Menu::RightBase, Menu::SeriesName})
        EXPECT_EQ(columnChoices(m), QStringList{""});
    EXPECT_EQ(w.err.str(), "");

    pick(win.sheet_dropdown, "Data");
    ASSERT_TRUE(win.state().df.has_value());
    EXPECT_EQ(win.state().df->rowCount, 2u);
    for (Menu m : {Menu::Apex, Menu::LeftBase, Menu::RightBase, Menu::SeriesName}) {
        EXPECT_EQ(columnChoices(m), (QStringList{"Sample", "Q", "F", "L"}));
        EXPECT_EQ(shown(m), "");
    }
    EXPECT_EQ(shown(Menu::Sheet), "Data");
}

TEST_F(SelectionWindow, RolePicksSurviveAnotherSheetAndCombineByRowKey) {
    open(fixture("two_sheets.xlsx"));
    pick(win.sheet_dropdown, "A");
    pick(win.Apex_dropdown, "Qa");
    pick(win.LeftBase_dropdown, "Fa");
    pick(win.RightBase_dropdown, "La");
    pick(win.SeriesName_dropdown, "Group");
    const AppState& s = win.state();
    ASSERT_TRUE(s.df_data_Apex && s.df_data_Apex->column);
    EXPECT_EQ(s.df_data_Apex->columnName, "Apex");  // the fixed name, not the header
    EXPECT_EQ(s.df_data_Apex->headerRow, 1u) << "the sheet's own header row goes with the copy";
    EXPECT_EQ(s.name_selectedApex, "Qa");
    EXPECT_EQ(s.df_data_SeriesName->columnName, "SeriesName");
    EXPECT_EQ(cells(*s.df_data_SeriesName->column), (std::vector<std::string>{"g1", "g1", "g2"}));

    pick(win.sheet_dropdown, "B");
    for (Menu m : {Menu::Apex, Menu::LeftBase, Menu::RightBase, Menu::SeriesName}) {
        EXPECT_EQ(columnChoices(m), (QStringList{"Site", "Qb", "Fb", "Lb"}));
        EXPECT_EQ(shown(m), "");
    }
    // Nothing chosen from A was dropped.
    EXPECT_EQ(s.name_selectedApex, "Qa");
    ASSERT_TRUE(s.df_data_Apex->column);
    EXPECT_EQ(s.df_data_Apex->column->size(), 3u);

    // Only the apex from B: four rows beside A's three.
    pick(win.Apex_dropdown, "Qb");
    EXPECT_EQ(s.name_selectedApex, "Qb");
    ASSERT_TRUE(s.df_data_Apex->column && s.df_data_LeftBase && s.df_data_LeftBase->column);
    EXPECT_EQ(s.df_data_Apex->column->size(), 4u);
    EXPECT_EQ(s.name_selectedLeftBase, "Fa");
    EXPECT_EQ(s.df_data_LeftBase->column->size(), 3u);
    EXPECT_EQ(w.err.str(), "");
}

TEST_F(SelectionWindow, PickingTheShownSheetAgainReadsTheFileAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath("field.xlsx");
    ASSERT_TRUE(QFile::copy(fixture("changed_before.xlsx"), path));
    open(path);
    pick(win.sheet_dropdown, "Data");
    pick(win.Apex_dropdown, "Q");
    EXPECT_EQ(columnChoices(Menu::Apex), (QStringList{"Q", "F", "L"}));

    // The workbook is saved anew meanwhile.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(fixture("changed_after.xlsx"), path));
    pick(win.sheet_dropdown, "Data");
    EXPECT_EQ(columnChoices(Menu::Apex), (QStringList{"Quartz", "Feldspar", "Lithics", "Group"}));
    EXPECT_EQ(shown(Menu::Apex), "");
    ASSERT_TRUE(win.state().df);
    EXPECT_EQ(win.state().df->rowCount, 2u);
    // The role pick from before the change is untouched.
    EXPECT_EQ(win.state().name_selectedApex, "Q");
    ASSERT_TRUE(win.state().df_data_Apex && win.state().df_data_Apex->column);
    EXPECT_EQ(win.state().df_data_Apex->column->size(), 1u);
}

TEST_F(SelectionWindow, AFailedOpenAfterAGoodOneChangesOnlyThePath) {
    QTemporaryDir dir;
    const QString junk = dir.filePath("notes.xlsx");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some text, not a workbook\n");
    }
    open(fixture("data_notes.xlsx"));
    pick(win.sheet_dropdown, "Data");
    pick(win.Apex_dropdown, "Q");
    pick(win.LeftBase_dropdown, "F");
    pick(win.RightBase_dropdown, "L");
    pick(win.SeriesName_dropdown, "Sample");
    const struct {
        const char* name;
        QString path;
    } failures[] = {{"cancelled", ""}, {"not a workbook", junk}, {"missing", dir.filePath("gone.xlsx")}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        const int before = diagnosticCount();
        open(failure.path);
        EXPECT_EQ(win.state().file_name_open, failure.path.toStdString());
        EXPECT_EQ(diagnosticCount(), before + 1);
        EXPECT_EQ(lastDiagnostic().rfind("velorin: myOpen: ", 0), 0u) << lastDiagnostic();
        // The menus keep their entries and what they show.
        EXPECT_EQ(win.sheet_dropdown->choices(), (QStringList{"Data", "Notes"}));
        EXPECT_EQ(columnChoices(Menu::Apex), (QStringList{"Sample", "Q", "F", "L"}));
        const QString texts[] = {shown(Menu::Sheet), shown(Menu::Apex), shown(Menu::LeftBase), shown(Menu::RightBase),
                                 shown(Menu::SeriesName)};
        EXPECT_EQ(QStringList(std::begin(texts), std::end(texts)), (QStringList{"Data", "Q", "F", "L", "Sample"}));
        ASSERT_TRUE(win.state().df.has_value());
        EXPECT_EQ(win.state().df->headers, (std::vector<std::string>{"Sample", "Q", "F", "L"}));
        EXPECT_EQ(win.state().name_selectedApex, "Q");
    }

    // Every sheet pick fails until an Open succeeds; only the worksheet menu's text changes.
    const int before = diagnosticCount();
    pick(win.sheet_dropdown, "Notes");
    EXPECT_EQ(diagnosticCount(), before + 1);
    EXPECT_EQ(lastDiagnostic().rfind("velorin: sheet_drop_cmd: ", 0), 0u) << lastDiagnostic();
    EXPECT_EQ(shown(Menu::Sheet), "Notes");
    EXPECT_EQ(shown(Menu::Apex), "Q");
    ASSERT_TRUE(win.state().df.has_value());
    EXPECT_EQ(win.state().df->headers, (std::vector<std::string>{"Sample", "Q", "F", "L"}));

    // A column pick still copies from the sheet held.
    pick(win.LeftBase_dropdown, "F");
    ASSERT_TRUE(win.state().df_data_LeftBase && win.state().df_data_LeftBase->column);
    EXPECT_EQ(win.state().df_data_LeftBase->column->size(), 2u);
}

TEST_F(SelectionWindow, OneHeaderMayServeSeveralRoles) {
    open(fixture("data_notes.xlsx"));
    pick(win.sheet_dropdown, "Data");
    pick(win.Apex_dropdown, "Q");
    pick(win.SeriesName_dropdown, "Q");
    const AppState& s = win.state();
    EXPECT_EQ(s.df_data_Apex->columnName, "Apex");
    EXPECT_EQ(s.df_data_SeriesName->columnName, "SeriesName");
    EXPECT_EQ(*s.df_data_Apex->column, *s.df_data_SeriesName->column);
    EXPECT_NE(&*s.df_data_Apex->column, &*s.df_data_SeriesName->column);  // a copy each
}

TEST_F(SelectionWindow, TypePicksEchoAndAccumulateHints) {
    const QString sandstone = "Quartz at Apex, Feldspar at Left base         and Rockfragments at Right base";
    const QString plutonic =
        "Quartz at Apex, Alkali Feldspar at Left base         and Plagioclase Feldpar at Right base";
    pick(win.Triplot_dropdown, "Sandstone");
    pick(win.Triplot_dropdown, "Sandstone");
    pick(win.Triplot_dropdown, "Blank Triplot");
    pick(win.Triplot_dropdown, "Plutonic Rock");
    pick(win.Triplot_dropdown, "Sandstone (15%<matrix<75%)");
    EXPECT_EQ(w.out.str(), "Sandstone\nSandstone\nBlank Triplot\nPlutonic Rock\nSandstone (15%<matrix<75%)\n");
    EXPECT_EQ(win.Triplot_dropdown->toolTipTexts(), (QStringList{sandstone, sandstone, plutonic}));
    EXPECT_EQ(win.Triplot_dropdown->toolTip(), sandstone + "\n" + sandstone + "\n" + plutonic);
    EXPECT_EQ(win.state().name_selectedTriplot, "Sandstone (15%<matrix<75%)");
    EXPECT_EQ(shown(Menu::Triplot), "Sandstone (15%<matrix<75%)");
    EXPECT_EQ(w.err.str(), "");
}

// Each failure: one diagnostic naming the handler, and the state the handler
// left behind at the failing step.
TEST_F(SelectionWindow, FailuresLeaveWhatTheEarlierStepsChanged) {
    // The empty sheet entry before any Open: only the displayed text changed.
    pick(win.sheet_dropdown, "");
    EXPECT_EQ(lastDiagnostic().rfind("velorin: sheet_drop_cmd: ", 0), 0u) << lastDiagnostic();
    EXPECT_FALSE(win.state().file_name_open.has_value());
    EXPECT_FALSE(win.state().df.has_value());

    // The empty column entry before any sheet: an empty role table named "".
    pick(win.Apex_dropdown, "");
    EXPECT_EQ(lastDiagnostic().rfind("velorin: Apex_drop_cmd: ", 0), 0u) << lastDiagnostic();
    ASSERT_TRUE(win.state().df_data_Apex.has_value());
    EXPECT_FALSE(win.state().df_data_Apex->column.has_value());
    EXPECT_EQ(win.state().name_selectedApex, "");

    // A file that is not a workbook: the path is stored, the menu keeps its entries.
    QTemporaryDir dir;
    const QString junk = dir.filePath("notes.xlsx");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some text, not a workbook\n");
    }
    open(junk);
    EXPECT_EQ(lastDiagnostic().rfind("velorin: myOpen: ", 0), 0u) << lastDiagnostic();
    EXPECT_NE(lastDiagnostic().find("notes.xlsx"), std::string::npos) << lastDiagnostic();
    EXPECT_EQ(win.state().file_name_open, junk.toStdString());
    EXPECT_EQ(win.sheet_dropdown->choices(), QStringList{""});

    // A missing file.
    open(dir.filePath("gone.xlsx"));
    EXPECT_EQ(lastDiagnostic().rfind("velorin: myOpen: ", 0), 0u) << lastDiagnostic();

    // A sheet that has gone from the file since the Open.
    const QString path = dir.filePath("book.xlsx");
    ASSERT_TRUE(QFile::copy(fixture("data_notes.xlsx"), path));
    open(path);
    pick(win.sheet_dropdown, "Data");
    pick(win.SeriesName_dropdown, "Sample");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(fixture("changed_before.xlsx"), path));  // holds Data only
    pick(win.sheet_dropdown, "Notes");
    EXPECT_EQ(lastDiagnostic().rfind("velorin: sheet_drop_cmd: ", 0), 0u) << lastDiagnostic();
    EXPECT_NE(lastDiagnostic().find("Notes"), std::string::npos) << lastDiagnostic();
    EXPECT_EQ(shown(Menu::Sheet), "Notes");
    EXPECT_EQ(shown(Menu::SeriesName), "Sample") << "the column menus are cleared only once the sheet is read";
    ASSERT_TRUE(win.state().df.has_value());
    EXPECT_EQ(win.state().df->headers, (std::vector<std::string>{"Sample", "Q", "F", "L"}));

    // An empty sheet: df is the empty table, the column menus keep their choices.
    open(fixture("with_empty_sheet.xlsx"));
    pick(win.sheet_dropdown, "Data");
    pick(win.Apex_dropdown, "Q");
    pick(win.RightBase_dropdown, "L");
    pick(win.sheet_dropdown, "Empty");
    EXPECT_EQ(lastDiagnostic().rfind("velorin: sheet_drop_cmd: ", 0), 0u) << lastDiagnostic();
    ASSERT_TRUE(win.state().df.has_value());
    EXPECT_TRUE(win.state().df->headers.empty());
    EXPECT_EQ(columnChoices(Menu::Apex), (QStringList{"Q", "F", "L"}));
    EXPECT_EQ(shown(Menu::Apex), "");
    // Those choices no longer name columns of the sheet held.
    pick(win.LeftBase_dropdown, "F");
    EXPECT_EQ(lastDiagnostic().rfind("velorin: LeftBase_drop_cmd: ", 0), 0u) << lastDiagnostic();
    ASSERT_TRUE(win.state().df_data_LeftBase.has_value());
    EXPECT_FALSE(win.state().df_data_LeftBase->column.has_value());
    EXPECT_EQ(win.state().name_selectedLeftBase, "F");
    // A failing pick of a role picked with success before: the role's table
    // was replaced by an empty one before the copy failed, so the earlier
    // column is gone and Plot fails on the role until it is picked again.
    pick(win.RightBase_dropdown, "L");
    EXPECT_EQ(lastDiagnostic().rfind("velorin: RightBase_drop_cmd: ", 0), 0u) << lastDiagnostic();
    ASSERT_TRUE(win.state().df_data_RightBase.has_value());
    EXPECT_EQ(win.state().df_data_RightBase->columnName, "RightBase");
    EXPECT_FALSE(win.state().df_data_RightBase->column.has_value());
    EXPECT_EQ(win.state().name_selectedRightBase, "L");
    // The apex picked before and not picked again is still there.
    ASSERT_TRUE(win.state().df_data_Apex.has_value());
    EXPECT_TRUE(win.state().df_data_Apex->column.has_value());
}

// ---------------------------------------------------------------------------
// Dropping a file on the window

// Drags `data` over the window and drops it on the middle of `over` (one of
// the window's widgets), delivered to the window's native window as the
// window system delivers it, so that the toolkit itself finds the widget that
// takes the drop. A drag refused on entering is left, not dropped, as the
// window system does. Returns whether the drop was taken.
bool dropOn(MainWindow& win, QWidget* over, const QMimeData& data,
            Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    QWindow* window = win.windowHandle();
    if (!window) throw std::logic_error("the window is not shown");
    const QPoint at = over->mapTo(&win, over->rect().center());
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    QApplication::processEvents();
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

std::unique_ptr<QMimeData> files(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

// Everything a drop or an Open could change, in one text to compare.
std::string describe(const ShownWindow& w) {
    const MainWindow& win = *w.win;
    const AppState& s = win.state();
    std::ostringstream out;
    out << "path: " << (s.file_name_open ? "\"" + *s.file_name_open + "\"" : "none") << "\n";
    for (Menu m : {Menu::Sheet, Menu::Apex, Menu::LeftBase, Menu::RightBase, Menu::SeriesName, Menu::Triplot})
        out << "menu " << int(m) << ": [" << win.menu(m)->choices().join("|").toStdString() << "] shows \""
            << win.menu(m)->displayedText().toStdString() << "\"\n";
    out << "df: " << (s.df ? std::to_string(s.df->rowCount) + " rows" : "none") << "\n";
    for (const auto* role : {&s.df_data_Apex, &s.df_data_LeftBase, &s.df_data_RightBase, &s.df_data_SeriesName})
        out << "role: " << (*role && (*role)->column ? std::to_string((*role)->column->size()) : "-") << "\n";
    out << "figure: " << (win.shownFigure() ? "shown" : "none") << "\n";
    out << "stderr:\n" << w.err.str() << "stdout:\n" << w.out.str();
    return out.str();
}

int openDialogs(const ShownWindow& w) {
    int n = 0;
    for (const auto& c : w.seams.calls) n += c.kind == testing::ScriptedSeams::Kind::OpenFile;
    return n;
}

void openWithMenu(ShownWindow& w, const QString& path) {
    w.seams.fileNames.push_back(path);
    w.win->filemenu->actions().front()->trigger();  // File > Open
    QApplication::processEvents();
}

// A workbook open, its sheet read and four columns picked: what an Open
// clears and a refused drop must leave alone.
void workWithDataNotes(ShownWindow& w) {
    openWithMenu(w, fixture("data_notes.xlsx"));
    pick(w.win->sheet_dropdown, "Data");
    pick(w.win->Apex_dropdown, "Q");
    pick(w.win->LeftBase_dropdown, "F");
    pick(w.win->RightBase_dropdown, "L");
    pick(w.win->SeriesName_dropdown, "Sample");
}

TEST(DropAFile, OpensItExactlyAsFileOpenWithThatPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString junk = dir.filePath("notes.xlsx");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some text, not a workbook\n");
    }
    const struct {
        const char* name;
        bool workFirst;  // a workbook open with a sheet and columns picked before
        QString path;
    } rows[] = {
        {"a workbook at start-up", false, fixture("two_sheets.xlsx")},
        {"a workbook over another one's picks", true, fixture("two_sheets.xlsx")},
        {"a workbook with an empty sheet", true, fixture("with_empty_sheet.xlsx")},
        {"a file that is not a workbook", true, junk},
        {"a file that has gone", true, dir.filePath("gone.xlsx")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ShownWindow opened, dropped;
        if (row.workFirst) {
            workWithDataNotes(opened);
            workWithDataNotes(dropped);
        }
        const int dialogsBefore = openDialogs(dropped);
        openWithMenu(opened, row.path);
        const auto data = files({row.path});
        EXPECT_TRUE(dropOn(*dropped.win, dropped.win->plot_frame1, *data));
        EXPECT_EQ(describe(dropped), describe(opened));
        EXPECT_EQ(dropped.win->state().file_name_open, row.path.toStdString());
        EXPECT_EQ(openDialogs(dropped), dialogsBefore) << "a drop shows no open-file dialog";
        // The dropped path answers once: the next File > Open asks the dialog again.
        openWithMenu(dropped, fixture("changed_before.xlsx"));
        EXPECT_EQ(openDialogs(dropped), dialogsBefore + 1);
        EXPECT_EQ(dropped.win->sheet_dropdown->choices(), QStringList{"Data"});
    }
}

TEST(DropAFile, AnywhereOnTheWindowThatNoControlTakesForItself) {
    ShownWindow w;
    MainWindow& win = *w.win;
    // Over the diagram too, once one is shown.
    openWithMenu(w, QStringLiteral(VELORIN_SOURCE_DIR "/examples/sandstone_provenance.xlsx"));
    pick(win.sheet_dropdown, "QFL");
    pick(win.Apex_dropdown, "Q");
    pick(win.LeftBase_dropdown, "F");
    pick(win.RightBase_dropdown, "L");
    pick(win.SeriesName_dropdown, "Basin");
    pick(win.Triplot_dropdown, "Sandstone Provenance (QFL)");
    win.btn_plot->click();
    QApplication::processEvents();
    ASSERT_NE(win.shownFigureWidget(), nullptr) << w.err.str();
    const std::shared_ptr<const ternary::Figure> figure = win.shownFigure();

    QWidget* const targets[] = {win.shownFigureWidget(), win.btn_plot, win.sheet_dropdown, win.Triplot_dropdown,
                                win.MarkerSize_label, win.menubar, win.clientArea()};
    const QString books[] = {fixture("data_notes.xlsx"), fixture("two_sheets.xlsx")};
    int k = 0;
    for (QWidget* target : targets) {
        SCOPED_TRACE(target->objectName().toStdString());
        const QString book = books[k++ % 2];
        const auto data = files({book});
        EXPECT_TRUE(dropOn(win, target, *data));
        EXPECT_EQ(win.state().file_name_open, book.toStdString());
        EXPECT_EQ(win.sheet_dropdown->choices(),
                  book == books[0] ? QStringList({"Data", "Notes"}) : QStringList({"A", "B"}));
    }
    // Opening leaves the diagram, the diagram type and the marker size as they were.
    EXPECT_EQ(win.shownFigure(), figure);
    EXPECT_EQ(win.Triplot_dropdown->displayedText(), "Sandstone Provenance (QFL)");
    EXPECT_EQ(win.entry_MarkerSize->text(), "40");
    EXPECT_EQ(w.err.str(), "");
}

TEST(DropAFile, AnythingButOneLocalFileChangesNothingAndSaysWhy) {
    auto text = std::make_unique<QMimeData>();
    text->setText(fixture("data_notes.xlsx"));
    auto web = std::make_unique<QMimeData>();
    web->setUrls({QUrl("https://example.org/samples/data_notes.xlsx")});
    auto bare = std::make_unique<QMimeData>();
    bare->setUrls({QUrl("file:")});
    const struct {
        const char* name;
        std::unique_ptr<QMimeData> data;
        const char* says;  // a word the diagnostic holds
    } rows[] = {
        {"two workbooks", files({fixture("data_notes.xlsx"), fixture("two_sheets.xlsx")}), "2 files"},
        {"a workbook and a folder", files({fixture("two_sheets.xlsx"), QStringLiteral(VELORIN_FIXTURES)}), "2 files"},
        {"a folder", files({QStringLiteral(VELORIN_FIXTURES)}), "folder"},
        {"a workbook on the web", std::move(web), "not a local file"},
        {"a path as text", std::move(text), "not a file"},
        {"a file address without a path", std::move(bare), "names no file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ShownWindow w;
        workWithDataNotes(w);
        const std::string before = describe(w);
        const std::string errBefore = w.err.str();
        const std::size_t callsBefore = w.seams.calls.size();
        EXPECT_FALSE(dropOn(*w.win, w.win->plot_frame1, *row.data));
        // One more line on standard error...
        const std::string err = w.err.str();
        ASSERT_EQ(err.rfind(errBefore, 0), 0u) << err;
        const std::string added = err.substr(errBefore.size());
        ASSERT_FALSE(added.empty());
        EXPECT_EQ(added.rfind("velorin: drop: ", 0), 0u) << added;
        EXPECT_NE(added.find(row.says), std::string::npos) << added;
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
        EXPECT_EQ(added.back(), '\n');
        // ... and nothing else changed: no dialog, no box, no menu, no state.
        EXPECT_EQ(w.seams.calls.size(), callsBefore);
        w.err.str(errBefore);
        EXPECT_EQ(describe(w), before);
    }
}

TEST(DropAFile, AFileOfferedOnlyToBeMovedIsNotTaken) {
    // Taking a move would let the file manager delete the workbook; the drag
    // is refused at the window's edge and nothing changes.
    ShownWindow w;
    workWithDataNotes(w);
    const std::string before = describe(w);
    const auto data = files({fixture("two_sheets.xlsx")});
    EXPECT_FALSE(dropOn(*w.win, w.win->plot_frame1, *data, Qt::MoveAction));
    EXPECT_EQ(describe(w), before);
}

}  // namespace
}  // namespace velorin::app
