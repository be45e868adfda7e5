#include "platform/ternary/text_block.h"

#include <QFontMetricsF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace velorin::ternary {

namespace {

const char* const kFontFamily = "DejaVu Sans";
// A text whose size is not a positive number is drawn at this size, that of
// the tick labels.
constexpr double kFallbackTextPt = 10;
// Font sizes in pixels are kept within these bounds: a font needs at least one
// pixel, and far larger sizes only make the font engine slow.
constexpr double kMinFontPx = 1.0, kMaxFontPx = 2000.0;
// Halvings of the width when evening out wrapped lines: 2^-16 of the widest
// allowed line is far below a pixel.
constexpr int kEvenOutSteps = 16;

// The font at the whole pixel size nearest to `sizePt`, and the scale that
// brings it to the exact size.
std::pair<QFont, double> fontOf(double sizePt) {
    if (!std::isfinite(sizePt) || sizePt <= 0) sizePt = kFallbackTextPt;
    QFont font(QString::fromLatin1(kFontFamily));
    const double pixels = std::clamp(sizePt * kPixelsPerPoint, kMinFontPx, kMaxFontPx);
    const int whole = std::max(1, static_cast<int>(std::lround(pixels)));
    font.setPixelSize(whole);
    font.setHintingPreference(QFont::PreferNoHinting);
    return {font, pixels / whole};
}

}  // namespace

TextBlock makeBlock(const QString& text, double sizePt, bool centreLines) {
    TextBlock b;
    std::tie(b.font, b.scale) = fontOf(sizePt);
    const QFontMetricsF fm(b.font);
    b.lines = text.split(QLatin1Char('\n'));
    b.ascent = fm.ascent() * b.scale;
    b.descent = fm.descent() * b.scale;
    b.lineSpacing = fm.lineSpacing() * b.scale;
    for (const QString& line : b.lines) b.lineWidth.push_back(fm.horizontalAdvance(line) * b.scale);
    b.width = b.lineWidth.empty() ? 0 : *std::max_element(b.lineWidth.begin(), b.lineWidth.end());
    for (double w : b.lineWidth) b.lineX.push_back(centreLines ? (b.width - w) / 2 : 0);
    return b;
}

void place(PlacedText& p, Anchor anchor) {
    QTransform turn;
    turn.rotate(-p.rotationDeg);
    const QRectF turned = turn.mapRect(p.block.rect());
    const QPointF shift =
        anchor == Anchor::Centred ? -turned.center() : QPointF(-turned.left(), -(turned.bottom() - p.block.descent));
    p.origin = shift + p.offset;
    p.box = turned.translated(shift + p.offset);
}

void centreAt(PlacedText& p, QPointF centre) {
    p.offset = QPointF();
    place(p, Anchor::Centred);
    p.origin += centre;
    p.box.translate(centre);
}

namespace {

// The lines that `widths` (words with one blank of `blank` pixels between
// each two) make when filled greedily up to `maxWidth`: for each line, the
// index of its first word.
std::vector<std::size_t> greedyBreaks(const std::vector<double>& widths, double blank, double maxWidth) {
    std::vector<std::size_t> starts{0};
    double line = widths.empty() ? 0 : widths[0];
    for (std::size_t i = 1; i < widths.size(); ++i) {
        if (line + blank + widths[i] > maxWidth) {
            starts.push_back(i);
            line = widths[i];
        } else {
            line += blank + widths[i];
        }
    }
    return starts;
}

}  // namespace

std::vector<QPolygonF> inkShapes(const PlacedText& p) {
    const TextBlock& b = p.block;
    const QFontMetricsF fm(b.font);
    QTransform turn;
    turn.translate(p.origin.x(), p.origin.y());
    turn.rotate(-p.rotationDeg);
    std::vector<QPolygonF> out;
    for (qsizetype i = 0; i < b.lines.size(); ++i) {
        const QString& line = b.lines[i];
        qsizetype first = 0, end = line.size();
        while (first < end && line[first].isSpace()) ++first;
        while (end > first && line[end - 1].isSpace()) --end;
        if (first == end) continue;
        const double x0 = b.lineX[static_cast<std::size_t>(i)] + fm.horizontalAdvance(line.left(first)) * b.scale;
        const double x1 = b.lineX[static_cast<std::size_t>(i)] + fm.horizontalAdvance(line.left(end)) * b.scale;
        const double y = b.baseline(i);
        out.push_back(turn.map(QPolygonF(QRectF(QPointF(x0, y - b.ascent), QPointF(x1, y + b.descent)))));
    }
    return out;
}

bool touches(const QPolygonF& quad, const QRectF& rect) {
    if (quad.size() < 4 || !quad.boundingRect().intersects(rect)) return false;
    // Separating axes: the upright box's are covered by the bounding boxes
    // above; the turned box's are the normals of its edges.
    const QPointF corners[4] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    for (int i = 0; i < 2; ++i) {
        const QPointF edge = quad[i + 1] - quad[i];
        const QPointF normal(-edge.y(), edge.x());
        auto along = [&](QPointF q) { return q.x() * normal.x() + q.y() * normal.y(); };
        double quadLo = std::numeric_limits<double>::infinity(), quadHi = -quadLo, rectLo = quadLo, rectHi = -quadLo;
        for (int k = 0; k < 4; ++k) {
            quadLo = std::min(quadLo, along(quad[k]));
            quadHi = std::max(quadHi, along(quad[k]));
            rectLo = std::min(rectLo, along(corners[k]));
            rectHi = std::max(rectHi, along(corners[k]));
        }
        if (quadHi < rectLo || rectHi < quadLo) return false;
    }
    return true;
}

QString wrapAtBlanks(const QString& text, double sizePt, double maxWidth) {
    const auto [font, scale] = fontOf(sizePt);
    const QFontMetricsF fm(font);
    const double blank = fm.horizontalAdvance(QLatin1Char(' ')) * scale;
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList words = line.split(QLatin1Char(' '));
        std::vector<double> widths;
        for (const QString& word : words) widths.push_back(fm.horizontalAdvance(word) * scale);
        std::vector<std::size_t> starts = greedyBreaks(widths, blank, maxWidth);
        // Narrow the width for as long as the line count stays: even lines.
        double lo = 0, hi = maxWidth;
        for (int step = 0; step < kEvenOutSteps && starts.size() > 1; ++step) {
            const double mid = (lo + hi) / 2;
            (greedyBreaks(widths, blank, mid).size() == starts.size() ? hi : lo) = mid;
        }
        if (starts.size() > 1) starts = greedyBreaks(widths, blank, hi);
        starts.push_back(static_cast<std::size_t>(words.size()));
        for (std::size_t k = 0; k + 1 < starts.size(); ++k)
            out.push_back(
                words.mid(static_cast<qsizetype>(starts[k]), static_cast<qsizetype>(starts[k + 1] - starts[k]))
                    .join(QLatin1Char(' ')));
    }
    return out.join(QLatin1Char('\n'));
}

QString elideMiddle(const QString& text, double sizePt, double maxWidth) {
    const auto [font, scale] = fontOf(sizePt);
    const QFontMetricsF fm(font);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) line = fm.elidedText(line, Qt::ElideMiddle, maxWidth / scale);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace velorin::ternary
