// A figure holding one ternary axes, drawn with QPainter. Everything is placed
// by ternary triples (T, L, R), each divided by its own sum; x = r + t/2,
// y = t*sqrt(3)/2 in a frame whose base runs from (0,0) to (1,0).
// The figure records what it is given; layout and painting happen at render
// time, for whatever size the paint device has.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;
class QImage;

namespace velorin::ternary {

struct Triple {
    double t = 0, l = 0, r = 0;
};

enum class LineStyle { Solid, Dashed };
enum class Anchor { Default, Centred };

class Figure {
public:
    Figure(double widthInches, double heightInches);

    double widthInches() const;
    double heightInches() const;

    // Named colours are CSS colour keywords ("black", "blue", "grey" = 128,128,128).
    void drawSegment(Triple from, Triple to, const QString& colour, LineStyle style);
    void placeText(Triple at, const QString& text, const QString& colour, double sizePt,
                   double opacity, double rotationDeg, Anchor anchor);
    // Takes the next colour of this figure's cycle, also for an empty set.
    void drawPointSet(const std::vector<double>& t, const std::vector<double>& l,
                      const std::vector<double>& r, const QString& label, double markerSize);
    void setAxisTitles(const QString& top, const QString& left, const QString& right, double sizePt);
    void showGrid(bool major, bool minor, double opacity);
    void showLegend();

    // Paints the whole figure into `size` device pixels.
    void render(QPainter& painter, QSize size) const;
    QImage renderImage(QSize size) const;

    // Where everything lands when the figure is rendered at `size` pixels: the
    // triangle's corners and the bounding box of every text (template texts,
    // tick labels, axis titles) and of the legend, in device pixels. Tests and
    // the template checks use it; render() paints exactly this layout.
    struct Layout {
        QPointF top, left, right;           // triangle corners
        std::vector<QRectF> textBoxes;      // placeText() texts, in the order placed
        std::vector<QRectF> tickLabelBoxes;
        QRectF topTitle, leftTitle, rightTitle;
        QRectF legend;                      // empty when there is no legend
    };
    Layout layout(QSize size) const;

    // ... (the implementation adds what it needs: point-set colours, legend entries)
};

}  // namespace velorin::ternary
