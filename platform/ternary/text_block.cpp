#include "platform/ternary/text_block.h"

#include <QFontMetricsF>
#include <QTransform>
#include <algorithm>
#include <cmath>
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

}  // namespace velorin::ternary
