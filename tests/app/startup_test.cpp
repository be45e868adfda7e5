// The window right after start-up, compared with the layout tables.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "app/option_menu.h"
#include "tests/app/scripted_seams.h"

namespace velorin::app {
namespace {

using testing::ShownWindow;

TEST(StartUp, WindowHasItsTitleClientAreaAndIcon) {
    ShownWindow w;
    EXPECT_EQ(w.win->windowTitle(), QString("Velorin "));
    // The client area lies below the menu bar and is w x h.
    EXPECT_EQ(w.win->clientArea()->size(), QSize(1000, 750));
    EXPECT_EQ(w.win->clientArea()->mapTo(w.win.get(), QPoint(0, 0)), QPoint(0, w.win->menubar->height()));
    EXPECT_GT(w.win->menubar->height(), 0);

    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(256, 256)));
    EXPECT_EQ(w.win->windowIcon().cacheKey(), icon.cacheKey());  // the default icon, not one of its own
}

// One row per widget of the client area: what it is, what it shows, where it
// lies; an invalid size means the widget's natural size.
struct WidgetRow {
    const char* name;
    const char* kind;
    const char* text;
    QPoint pos;
    QSize size;
};

// clang-format off
const WidgetRow kWidgets[] = {
    {"SheetNames_label", "QLabel", "Worksheet", {30, 35}, {}},
    {"Apex_label", "QLabel", "Apex", {30, 105}, {}},
    {"LeftBase_label", "QLabel", "Left Base", {30, 175}, {}},
    {"RightBase_label", "QLabel", "Right Base", {30, 245}, {}},
    {"DataSeries_label", "QLabel", "Series Name", {30, 315}, {}},
    {"TriplotType_label", "QLabel", "Triplot", {30, 385}, {}},
    {"MarkerSize_label", "QLabel", "Marker Size", {30, 455}, {}},
    {"sheet_dropdown", "velorin::app::OptionMenu", "", {40, 55}, {}},
    {"Apex_dropdown", "velorin::app::OptionMenu", "", {40, 125}, {}},
    {"LeftBase_dropdown", "velorin::app::OptionMenu", "", {40, 195}, {}},
    {"RightBase_dropdown", "velorin::app::OptionMenu", "", {40, 265}, {}},
    {"SeriesName_dropdown", "velorin::app::OptionMenu", "", {40, 335}, {}},
    {"Triplot_dropdown", "velorin::app::OptionMenu", "", {40, 405}, {}},
    {"entry_MarkerSize", "QLineEdit", "40", {40, 475}, {100, 20}},
    {"btn_plot", "QPushButton", "Plot", {40, 605}, {}},
    {"plot_frame1", "QFrame", "", {230, 35}, {700, 675}},
};
// clang-format on

QString shownText(const QWidget* widget) {
    if (auto* l = qobject_cast<const QLabel*>(widget)) return l->text();
    if (auto* m = qobject_cast<const OptionMenu*>(widget)) return m->displayedText();
    if (auto* e = qobject_cast<const QLineEdit*>(widget)) return e->text();
    if (auto* b = qobject_cast<const QPushButton*>(widget)) return b->text();
    return {};
}

TEST(StartUp, EveryWidgetIsWhereTheLayoutTablePutsIt) {
    ShownWindow w;
    for (const WidgetRow& row : kWidgets) {
        SCOPED_TRACE(row.name);
        auto* widget = w.win->clientArea()->findChild<QWidget*>(row.name, Qt::FindDirectChildrenOnly);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(row.kind)) << widget->metaObject()->className();
        EXPECT_TRUE(widget->isVisible());
        EXPECT_EQ(shownText(widget), QString(row.text));
        EXPECT_EQ(widget->pos(), row.pos);
        if (row.size.isValid()) {
            EXPECT_EQ(widget->size(), row.size);
        } else if (!qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(widget->size(), widget->sizeHint());
        }
    }
}

TEST(StartUp, LabelsUseTheirOwnFontAndControlsTheDefault) {
    ShownWindow w;
    for (QLabel* label : {w.win->SheetNames_label, w.win->Apex_label, w.win->LeftBase_label, w.win->RightBase_label,
                          w.win->DataSeries_label, w.win->TriplotType_label, w.win->MarkerSize_label}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->font().family(), QString("Aerial"));
        EXPECT_EQ(label->font().pointSize(), 10);
    }
    EXPECT_EQ(w.win->entry_MarkerSize->font(), QApplication::font(w.win->entry_MarkerSize));
    EXPECT_EQ(w.win->btn_plot->font(), QApplication::font(w.win->btn_plot));
}

TEST(StartUp, EachMenuOffersItsStartUpChoicesAndShowsNothing) {
    ShownWindow w;
    const QStringList one{QString()};
    const QStringList types{"Blank Triplot",
                            "Sandstone",
                            "Sandstone (matrix<15%)",
                            "Sandstone (15%<matrix<75%)",
                            "Sandstone Provenance (QFL)",
                            "Sandstone Provenance (QmFLt)",
                            "Plutonic Rock"};
    // clang-format off
    const struct {
        OptionMenu* menu;
        QStringList choices;
    } rows[] = {{w.win->sheet_dropdown, one},      {w.win->Apex_dropdown, one},
                {w.win->LeftBase_dropdown, one},   {w.win->RightBase_dropdown, one},
                {w.win->SeriesName_dropdown, one}, {w.win->Triplot_dropdown, types}};
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.menu->objectName().toStdString());
        EXPECT_EQ(row.menu->choices(), row.choices);
        EXPECT_EQ(row.menu->displayedText(), QString());
        EXPECT_TRUE(row.menu->toolTip().isEmpty());
    }
}

TEST(StartUp, PlotButtonIsFifteenCharactersWideAndOneLineHigh) {
    ShownWindow w;
    const QFontMetrics fm = w.win->btn_plot->fontMetrics();
    const int chars = 15 * fm.horizontalAdvance(QLatin1Char('0'));
    const int border = 2 * 5;
    const QSize size = w.win->btn_plot->size();
    EXPECT_GE(size.width(), chars + border);
    EXPECT_LE(size.width(), chars + border + 16);  // a little padding at most
    EXPECT_GE(size.height(), fm.height() + border);
    EXPECT_LT(size.height(), 2 * fm.height() + border);
}

bool isColour(const QImage& img, int x, int y, QColor c) { return QColor(img.pixel(x, y)) == c; }

TEST(StartUp, PlotAreaIsAnEmptyRectangleWithAOnePixelGreyEdge) {
    ShownWindow w;
    QFrame* frame = w.win->plot_frame1;
    EXPECT_TRUE(frame->children().isEmpty());
    EXPECT_EQ(frame->focusPolicy(), Qt::NoFocus);
    const QImage img = frame->grab().toImage();
    ASSERT_EQ(img.size(), QSize(700, 675));
    const QColor grey(190, 190, 190);
    for (QPoint p : {QPoint(0, 0), QPoint(699, 0), QPoint(0, 674), QPoint(699, 674), QPoint(350, 0), QPoint(0, 300),
                     QPoint(699, 300), QPoint(350, 674)}) {
        EXPECT_TRUE(isColour(img, p.x(), p.y(), grey)) << p.x() << "," << p.y();
    }
    // One pixel only: inside the edge is the window's own background.
    const QColor inside = w.win->clientArea()->palette().color(QPalette::Window);
    for (QPoint p : {QPoint(1, 1), QPoint(698, 673), QPoint(350, 337)}) {
        EXPECT_TRUE(isColour(img, p.x(), p.y(), inside)) << p.x() << "," << p.y();
    }
}

TEST(StartUp, MenuBarHasTheCascadesEntriesAndAcceleratorTexts) {
    ShownWindow w;
    const struct {
        QString cascade;
        QStringList entries;  // label with its mnemonic, a tab, the accelerator text
    } rows[] = {{"File", {"&Open\tCtrl-O", "&Exit\tCtrl-X"}}, {"About", {"&About\tCtrl-B"}}};
    const QList<QAction*> cascades = w.win->menubar->actions();
    ASSERT_EQ(cascades.size(), 2);
    EXPECT_EQ(cascades[0]->menu(), w.win->filemenu);
    EXPECT_EQ(cascades[1]->menu(), w.win->abt);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(rows[i].cascade.toStdString());
        EXPECT_EQ(cascades[i]->text(), rows[i].cascade);  // no '&': no underlined letter
        QMenu* menu = cascades[i]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(menu->isTearOffEnabled());
        QStringList entries;
        for (QAction* a : menu->actions()) {
            entries << a->text();
            EXPECT_TRUE(a->shortcut().isEmpty()) << "the keys are bound application-wide, not by the entry";
        }
        EXPECT_EQ(entries, rows[i].entries);
    }
    EXPECT_EQ(w.win->menuBar(), w.win->menubar);
}

TEST(StartUp, ResizingTheWindowMovesNothing) {
    ShownWindow w;
    std::vector<std::pair<QWidget*, QRect>> before;
    for (QWidget* child : w.win->clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        before.emplace_back(child, child->geometry());
    ASSERT_EQ(before.size(), std::size(kWidgets));
    for (QSize size : {QSize(600, 400), QSize(1400, 1000)}) {
        w.win->resize(size);
        QApplication::processEvents();
        for (const auto& [child, geometry] : before) EXPECT_EQ(child->geometry(), geometry);
    }
}

}  // namespace
}  // namespace velorin::app
