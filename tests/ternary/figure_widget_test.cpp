#include "platform/ternary/figure_widget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QVBoxLayout>

#include "platform/ternary/export.h"

namespace velorin::ternary {
namespace {

std::shared_ptr<Figure> sampleFigure() {
    auto f = std::make_shared<Figure>(13, 10);
    f->drawSegment({0.9, 0.1, 0}, {0.9, 0, 0.1}, "black", LineStyle::Solid);
    f->placeText({-0.14, 0.6, 0.4}, "based on Folk, 1968", "grey", 10, 0.5, 0, Anchor::Default);
    f->drawPointSet({0.2, 0.5}, {0.3, 0.2}, {0.5, 0.3}, "A", 40);
    f->setAxisTitles("Quartz", "Feldspar", "Rock fragments", 12);
    f->showGrid(true, true, 0.6);
    f->showLegend();
    return f;
}

// A plot area as the main window makes it: a frame with a one-pixel border.
std::unique_ptr<QFrame> plotArea(QSize size) {
    auto frame = std::make_unique<QFrame>();
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    frame->resize(size);
    return frame;
}

struct Fit {
    QSize container;
    QRect expected;  // the widget's geometry inside the container
};

class ShowInWidget : public ::testing::TestWithParam<Fit> {};

TEST_P(ShowInWidget, SitsAtTheTopCentredAndNeverLargerThanTheInterior) {
    const Fit fit = GetParam();
    auto frame = plotArea(fit.container);
    frame->show();
    FigureWidget* widget = showInWidget(sampleFigure(), frame.get());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), frame.get());
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->geometry(), fit.expected);
    EXPECT_TRUE(frame->contentsRect().contains(widget->geometry()));
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ShowInWidget,
    ::testing::Values(Fit{{700, 675}, {1, 1, 698, 673}},                          // the plot area: filled
                      Fit{{1502, 1202}, {1 + (1500 - 1300) / 2, 1, 1300, 1000}},  // roomier: figure size, top centre
                      Fit{{400, 900}, {1, 1, 398, 898}}),
    [](const auto& info) {
        return std::to_string(info.param.container.width()) + "x" + std::to_string(info.param.container.height());
    });

TEST(FigureWidgetDrawing, ShowsTheFigureLaidOutAtItsOwnSizeAfterEveryResize) {
    auto frame = plotArea({700, 675});
    frame->show();
    auto figure = sampleFigure();
    FigureWidget* widget = showInWidget(figure, frame.get());
    EXPECT_EQ(&widget->figure(), figure.get());
    for (QSize size : {QSize(698, 673), QSize(500, 420)}) {
        frame->resize(size + QSize(2, 2));
        frame->layout()->activate();
        ASSERT_EQ(widget->size(), size);
        const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage expected = figure->renderImage(size);
        ASSERT_EQ(shown.size(), expected.size());
        EXPECT_TRUE(shown == expected) << "the widget does not show the figure at " << size.width() << "x"
                                       << size.height();
    }
}

TEST(FigureWidgetDrawing, AContainerWithItsOwnLayoutKeepsIt) {
    auto frame = plotArea({700, 675});
    auto* own = new QVBoxLayout(frame.get());
    own->setContentsMargins(0, 0, 0, 0);
    frame->show();
    FigureWidget* widget = showInWidget(sampleFigure(), frame.get());
    EXPECT_EQ(frame->layout(), own);
    EXPECT_EQ(widget->geometry(), QRect(1, 1, 698, 673));
}

TEST(SaveFigure, WritesEachFormatByItsExtension) {
    const auto figure = sampleFigure();
    const QString dir = QDir::tempPath() + "/velorin_ternary_save_test";
    QDir().mkpath(dir);
    struct Case {
        const char* name;
        const char* magic;
    };
    for (const Case& c : {Case{"f.png", "\x89PNG"}, Case{"f.svg", "<?xml"}, Case{"f.pdf", "%PDF"}}) {
        const QString path = dir + "/" + c.name;
        QFile::remove(path);
        ASSERT_TRUE(saveFigure(*figure, path, QSize(698, 673))) << c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(8).startsWith(c.magic)) << c.name;
    }
    EXPECT_FALSE(saveFigure(*figure, dir + "/f.bmpx", QSize(698, 673)));
    const QImage png(dir + "/f.png");
    EXPECT_EQ(png.size(), QSize(698, 673));
    QFile svg(dir + "/f.svg");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("based on Folk, 1968"));  // texts stay texts in vector output
    QDir(dir).removeRecursively();
}

}  // namespace
}  // namespace velorin::ternary
