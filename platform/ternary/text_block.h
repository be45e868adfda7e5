// Texts as the figure lays them out: a block of lines in one font with its
// metrics, and a block turned and placed by its anchor point.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ternary/figure.h"

namespace velorin::ternary {

// A text of one or more lines, laid out unturned with the baseline of its
// last line at y = 0 and its left end at x = 0 (y pointing down).
//
// Fonts take whole pixel sizes only, so the font is set at the whole size
// nearest to the text's exact one and painted scaled by `scale`; every metric
// below is already scaled, so that 10 points are 13.89 pixels, not 14.
struct TextBlock {
    QFont font;
    double scale = 1;  // exact pixel size / the font's whole pixel size
    QStringList lines;
    std::vector<double> lineX, lineWidth;
    double ascent = 0, descent = 0, lineSpacing = 0, width = 0;

    QRectF rect() const {
        const double above = (lines.size() - 1) * lineSpacing + ascent;
        return QRectF(0, -above, width, above + descent);
    }
    double baseline(qsizetype i) const { return -(lines.size() - 1 - i) * lineSpacing; }
};

// `text` split into lines at '\n', in the figure's font at `sizePt` points;
// with `centreLines` each line is centred on the widest one.
TextBlock makeBlock(const QString& text, double sizePt, bool centreLines);

// A text and where it stands relative to its anchor point (at 0, 0): `origin`
// is where the block's own origin lands, `box` the turned bounding box.
struct PlacedText {
    QPointF frame;   // anchor in the plane frame
    QPointF offset;  // extra pixel offset of the anchor (ticks, titles)
    TextBlock block;
    double rotationDeg = 0;
    QPointF origin;
    QRectF box;
    QColor colour = Qt::black;
    double opacity = 1;
};

// Sets `origin` and `box` of a text turned by its rotation: centred on its
// anchor, or with the left end of its last baseline there.
void place(PlacedText& p, Anchor anchor);
// Centres a block's box at `centre` (relative to the anchor).
void centreAt(PlacedText& p, QPointF centre);

// Where a placed text's letters can lie, relative to its anchor: one turned
// box per line that holds more than blanks, from its first to its last
// letter and from its ascent to its descent. A letter-spaced word turned
// 63 degrees is a thin slanted band, not the large box round it.
std::vector<QPolygonF> inkShapes(const PlacedText& p);
// Whether a turned box (four corners in order) and an upright box share a point.
bool touches(const QPolygonF& quad, const QRectF& rect);

// Each line of `text` broken at blanks, where needed, into lines no wider
// than `maxWidth` pixels at `sizePt` points: as few lines as that takes, as
// even in width as they can be. A word wider than `maxWidth` stays whole on
// a line of its own; the blank at a break is dropped, every other one kept.
QString wrapAtBlanks(const QString& text, double sizePt, double maxWidth);

// Each line of `text` no wider than `maxWidth` pixels at `sizePt` points: a
// wider line keeps its start and its end and loses its middle to "…".
QString elideMiddle(const QString& text, double sizePt, double maxWidth);

}  // namespace velorin::ternary
