// Reading back a saved diagram the way a reader of the file would: the pages
// of a PDF with their sizes, the size and texts of an SVG, what a folder holds
// after a save, and comparing images drawn at different resolutions.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSizeF>
#include <QStringList>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/ternary/figure.h"

namespace velorin::saved_files {

// The MediaBox of every page object ("/Type /Page", not "/Pages"), in points.
inline std::vector<QSizeF> pdfPageSizes(const QByteArray& pdf) {
    std::vector<QSizeF> pages;
    const QString text = QString::fromLatin1(pdf);
    static const QRegularExpression page(QStringLiteral(R"(/Type\s*/Page\b(?!s)(.*?)>>)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression box(
        QStringLiteral(R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])"));
    for (auto it = page.globalMatch(text); it.hasNext();) {
        const auto m = box.match(it.next().captured(1));
        pages.push_back(m.hasMatch() ? QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(),
                                              m.captured(4).toDouble() - m.captured(2).toDouble())
                                     : QSizeF());
    }
    return pages;
}

struct SvgRead {
    QString error;           // empty when the document is well-formed
    QSizeF sizeMillimetres;  // from the root's width and height
    QStringList texts;       // the character data of every <text> element
};

inline SvgRead readSvg(const QByteArray& svg) {
    SvgRead out;
    QXmlStreamReader xml(svg);
    const auto millimetres = [](QStringView v) { return v.endsWith(u"mm") ? v.chopped(2).toDouble() : -1.0; };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"svg") {
            out.sizeMillimetres = QSizeF(millimetres(xml.attributes().value(QLatin1String("width"))),
                                         millimetres(xml.attributes().value(QLatin1String("height"))));
        } else if (xml.name() == u"text") {
            out.texts << xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    if (xml.hasError()) out.error = xml.errorString();
    return out;
}

// The names in a folder, hidden ones included.
inline QStringList folderListing(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The two images as the same opaque format, for comparing pixels.
inline QImage opaque(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// The figure laid out at `size` as a screen with `ratio` device pixels per
// pixel shows it: the figure widget's own way to draw finer than 100 pixels
// per inch.
inline QImage drawnOnAScreenOfRatio(const ternary::Figure& figure, QSize size, int ratio) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    figure.render(painter, size);
    painter.end();
    image.setDevicePixelRatio(1);
    return image;
}

// Each of `small`'s pixels against the mean of the k x k block of `large`
// over it: of the pixels inked in either (some channel darker than white by
// more than `tolerance`), the share whose colours differ by more than
// `tolerance` in some channel. Tells whether a picture drawn k times finer
// shows the same layout, which antialiasing alone never changes by much.
inline double shareUnlikeDownscaled(const QImage& large, const QImage& small, int k, int tolerance) {
    if (large.size() != small.size() * k) return 1;
    const QImage a = opaque(large), b = opaque(small);
    long inked = 0, unlike = 0;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            int mean[3] = {0, 0, 0};
            for (int dy = 0; dy < k; ++dy) {
                for (int dx = 0; dx < k; ++dx) {
                    const QRgb p = a.pixel(k * x + dx, k * y + dy);
                    mean[0] += qRed(p);
                    mean[1] += qGreen(p);
                    mean[2] += qBlue(p);
                }
            }
            const QRgb q = b.pixel(x, y);
            const int mine[3] = {qRed(q), qGreen(q), qBlue(q)};
            bool ink = false, differs = false;
            for (int c = 0; c < 3; ++c) {
                mean[c] /= k * k;
                ink = ink || mean[c] < 255 - tolerance || mine[c] < 255 - tolerance;
                differs = differs || std::abs(mean[c] - mine[c]) > tolerance;
            }
            inked += ink;
            unlike += differs;
        }
    }
    return inked == 0 ? 0 : static_cast<double>(unlike) / static_cast<double>(inked);
}

}  // namespace velorin::saved_files
