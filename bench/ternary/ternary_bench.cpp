// Rendering speed: a provenance-style template (segments, rotated and
// multi-line texts, a citation below the base) with its data in 7 point sets,
// drawn into a 698 x 673 image, the size of the main window's plot area.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <random>

#include "app/layout.h"
#include "platform/ternary/figure.h"

using velorin::ternary::Anchor;
using velorin::ternary::Figure;
using velorin::ternary::LineStyle;
using velorin::ternary::Triple;

namespace {

constexpr int kSets = 7;
const QSize kPlotArea(velorin::app::layout::kPlotInteriorWidth, velorin::app::layout::kPlotInteriorHeight);

void drawTemplate(Figure& f) {
    struct Segment {
        Triple from, to;
        LineStyle style;
    };
    // clang-format off
    const Segment segments[] = {
        {{0.97, 0, 0.03}, {0.18, 0.69, 0.13}, LineStyle::Solid},
        {{0.18, 0.69, 0.13}, {0, 0.85, 0.15}, LineStyle::Dashed},
        {{0.55, 0.45, 0}, {0.516, 0.398, 0.086}, LineStyle::Dashed},
        {{0.516, 0.398, 0.086}, {0.25, 0, 0.75}, LineStyle::Solid},
        {{0.3363, 0.1265, 0.5372}, {0.18, 0.69, 0.13}, LineStyle::Dashed},
        {{0.25, 0, 0.75}, {0, 0.5, 0.5}, LineStyle::Dashed},
        {{0.8, 0.15, 0.05}, {0.82, 0.18, 0}, LineStyle::Dashed},
    };
    // clang-format on
    for (const Segment& s : segments) f.drawSegment(s.from, s.to, "black", s.style);
    struct Label {
        Triple at;
        const char* text;
        double rotation;
    };
    const Label labels[] = {
        {{0.6, 0.2, 0.2}, "Recycled\nOrogenic", 0},
        {{0.8, 0.16, -0.06}, "Creton\nInterior", 0},
        {{0.6, 0.3, -0.1}, "Transitional\nContinental", 0},
        {{0.3, 0.65, -0.05}, "Basement\nUplift", 0},
        {{0.33, 0.45, 0.22}, "Dissected\nArc", 0},
        {{0.07, 0.54, 0.39}, "Transitional\nArc", 0},
        {{0.07, 0.23, 0.7}, "Undissected\nArc", 0},
        {{0.4, 0.55, 0.05}, "C   o   n   t   i   n   e   n   t   a   l        B   l   o   c   k", 63},
        {{0.2, 0.4, 0.4}, "M    a    g    m    a    t    i    c             A    r    c", 339},
    };
    for (const Label& l : labels) f.placeText(l.at, l.text, "blue", 10, 0.5, l.rotation, Anchor::Default);
    f.placeText({-0.14, 0.6, 0.4}, "based on Dickinson et al., 1983", "grey", 10, 0.5, 0, Anchor::Default);
}

// The figure of one Plot press with `points` rows spread over 7 series.
Figure makeFigure(int points) {
    Figure f(13, 10);
    drawTemplate(f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    for (int k = 0; k < kSets; ++k) {
        std::vector<double> t, l, r;
        const int n = points / kSets + (k < points % kSets ? 1 : 0);
        t.reserve(n);
        l.reserve(n);
        r.reserve(n);
        for (int i = 0; i < n; ++i) {
            double a = u(rng), b = u(rng);
            if (a + b > 1) {
                a = 1 - a;
                b = 1 - b;
            }
            t.push_back(a);
            l.push_back(b);
            r.push_back(1 - a - b);
        }
        f.drawPointSet(t, l, r, QStringLiteral("Series %1").arg(k + 1), 40);
    }
    f.setAxisTitles("Q", "F", "L", 12);
    f.showGrid(true, true, 0.6);
    f.showLegend();
    return f;
}

void BM_RenderPlotArea(benchmark::State& state) {
    const Figure figure = makeFigure(static_cast<int>(state.range(0)));
    QImage image(kPlotArea, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        figure.render(painter, kPlotArea);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderPlotArea)->Arg(0)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A widget being resized: every frame lays the figure out anew at another size.
void BM_RenderWhileResizing(benchmark::State& state) {
    const Figure figure = makeFigure(static_cast<int>(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        const QSize size(kPlotArea.width() - frame % 40, kPlotArea.height() - (frame * 3) % 50);
        ++frame;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        figure.render(painter, size);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RenderWhileResizing)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Recording the data (normalising every triple) as a Plot press does.
void BM_RecordPointSets(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(makeFigure(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RecordPointSets)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// One series per sample: `series` sets of one point each, named as sample
// identifiers are, with or without the legend.
Figure makeSampleFigure(int series, bool legend) {
    Figure f(13, 10);
    drawTemplate(f);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    for (int k = 0; k < series; ++k) {
        double a = u(rng), b = u(rng);
        if (a + b > 1) a = 1 - a, b = 1 - b;
        f.drawPointSet({a}, {b}, {1 - a - b}, QStringLiteral("SC-%1").arg(k + 1, 6, 10, QLatin1Char('0')), 40);
    }
    f.setAxisTitles("Q", "F", "L", 12);
    f.showGrid(true, true, 0.6);
    if (legend) f.showLegend();
    return f;
}

// Laying the figure out, as every resize and the hover do: with the legend
// (more columns, smaller text, "… and N more" as needed), and beside it the
// same figure without one, the floor.
void BM_LayoutManySeries(benchmark::State& state) {
    const Figure figure = makeSampleFigure(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(figure.layout(kPlotArea));
}
BENCHMARK(BM_LayoutManySeries)
    ->ArgsProduct({{7, 40, 1'000, 100'000}, {0, 1}})
    ->ArgNames({"series", "legend"})
    ->Unit(benchmark::kMillisecond);

// Drawing as many one-point series: sets alike in colour, shape and size
// share their marker stamp.
void BM_RenderManySeries(benchmark::State& state) {
    const Figure figure = makeSampleFigure(static_cast<int>(state.range(0)), true);
    QImage image(kPlotArea, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        figure.render(painter, kPlotArea);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RenderManySeries)->Arg(40)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
