#include "platform/ternary/text_block.h"

#include <QFontMetricsF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace velorin::ternary {

namespace {

const char* const kFontFamily = "DejaVu Sans";
// A text whose size is not a positive number is drawn at this size, that of
// the tick labels.
constexpr double kFallbackTextPt = 10;
// Font sizes in pixels are kept within these bounds: a font needs at least one
// pixel, and far larger sizes only make the font engine slow.
constexpr double kMinFontPx = 1.0, kMaxFontPx = 2000.0;

QFont fontOf(double sizePt) {
    if (!std::isfinite(sizePt) || sizePt <= 0) sizePt = kFallbackTextPt;
    QFont font(QString::fromLatin1(kFontFamily));
    const double pixels = std::clamp(sizePt * kPixelsPerPoint, kMinFontPx, kMaxFontPx);
    font.setPixelSize(static_cast<int>(std::lround(pixels)));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

}  // namespace

TextBlock makeBlock(const QString& text, double sizePt, bool centreLines) {
    TextBlock b;
    b.font = fontOf(sizePt);
    const QFontMetricsF fm(b.font);
    b.lines = text.split(QLatin1Char('\n'));
    b.ascent = fm.ascent();
    b.descent = fm.descent();
    b.lineSpacing = fm.lineSpacing();
    std::vector<double> widths;
    for (const QString& line : b.lines) widths.push_back(fm.horizontalAdvance(line));
    b.width = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    for (double w : widths) b.lineX.push_back(centreLines ? (b.width - w) / 2 : 0);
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

}  // namespace velorin::ternary
