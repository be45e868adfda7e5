// Diagrams with real-sized data: the first ten series draw as they always
// have, pixel for pixel.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "app/layout.h"
#include "diagram/draw.h"
#include "diagram/templates/templates.h"
#include "platform/ternary/figure.h"

namespace velorin::diagram {
namespace {

const QSize kPlotArea(app::layout::kPlotInteriorWidth, app::layout::kPlotInteriorHeight);
const QString kFixtures = QStringLiteral(VELORIN_SOURCE_DIR "/tests/diagram/fixtures/");

// A small linear congruential generator: the same points on every machine.
class Points {
public:
    explicit Points(std::uint32_t seed) : state_(seed) {}
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) / double(1u << 24);
    }
    // A composition inside the triangle.
    TernaryTriple inside() {
        double a = next(), b = next();
        if (a + b > 1) a = 1 - a, b = 1 - b;
        return {a, b, 1 - a - b};
    }

private:
    std::uint32_t state_;
};

// The Plot command's figure: a template (none for "Blank Triplot"), one set
// per series in order, the titles, the grid and the legend.
ternary::Figure plotted(const std::string& type, const std::vector<PointSet>& sets) {
    ternary::Figure fig(13, 10);
    const ClassificationTemplate* tmpl = templateFor(type);
    if (tmpl) drawTemplate(fig, *tmpl);
    for (const PointSet& s : sets) drawPointSet(fig, s);
    const AxisTitles titles = tmpl ? tmpl->titles : AxisTitles{"Apex", "Left", "Right"};
    fig.setAxisTitles(QString::fromStdString(titles.top), QString::fromStdString(titles.left),
                      QString::fromStdString(titles.right), 12);
    fig.showGrid(true, true, 0.6);
    fig.showLegend();
    return fig;
}

// `count` series of `perSeries` points each, named "Series 1" onwards; the
// series numbered `empty` has no points.
std::vector<PointSet> series(int count, int perSeries, double markerSize, int empty, std::uint32_t seed) {
    Points points(seed);
    std::vector<PointSet> out;
    for (int k = 1; k <= count; ++k) {
        PointSet s;
        s.label = "Series " + std::to_string(k);
        s.markerSize = markerSize;
        for (int i = 0; k != empty && i < perSeries; ++i) {
            const TernaryTriple p = points.inside();
            s.t.push_back(p.t);
            s.l.push_back(p.l);
            s.r.push_back(p.r);
        }
        out.push_back(std::move(s));
    }
    return out;
}

// ------------------------------------------------------------------ the first ten series

struct ReferenceCase {
    const char* name;  // the reference picture: fixtures/<name>.png
    const char* type;
    int series, perSeries;
    double markerSize;
    int empty;
};

class FirstTenSeries : public ::testing::TestWithParam<ReferenceCase> {};

// The pictures in fixtures/ were drawn by the program before series took
// marker shapes and the legend its columns; up to ten series draw the same.
TEST_P(FirstTenSeries, DrawPixelForPixelAsBefore) {
    const ReferenceCase& c = GetParam();
    const ternary::Figure fig = plotted(c.type, series(c.series, c.perSeries, c.markerSize, c.empty, 23));
    const QImage drawn = fig.renderImage(kPlotArea).convertToFormat(QImage::Format_RGB32);
    const QImage expected = QImage(kFixtures + c.name + ".png").convertToFormat(QImage::Format_RGB32);
    int differ = drawn.size() == expected.size() ? 0 : -1;
    for (int y = 0; differ >= 0 && y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) differ += drawn.pixel(x, y) != expected.pixel(x, y);
    // A drawing unlike its reference is left in the temporary folder for a look.
    const QString look = QDir::temp().filePath(QString::fromLatin1(c.name) + "-drawn.png");
    if (differ != 0) drawn.save(look);
    EXPECT_EQ(differ, 0) << "pixels unlike the reference (-1: another size or none); the drawing is "
                         << look.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    References, FirstTenSeries,
    ::testing::Values(ReferenceCase{"ten_series_sandstone", "Sandstone", 10, 12, 40, 6},
                      ReferenceCase{"ten_series_blank_large", "Blank Triplot", 10, 4, 160, 0},
                      ReferenceCase{"three_series_qmflt_small", "Sandstone Provenance (QmFLt)", 3, 30, 6, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velorin::diagram
