#include "platform/ternary/export.h"

#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "platform/ternary/figure.h"

namespace velorin::ternary {

bool saveFigure(const Figure& figure, const QString& path, QSize size) {
    size = size.expandedTo(QSize(1, 1));
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return figure.renderImage(size).save(path, "PNG");
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(static_cast<int>(kPixelsPerInch));
        QPainter painter;
        if (!painter.begin(&svg)) return false;
        figure.render(painter, size);
        return painter.end();
    }
    if (suffix == QLatin1String("pdf")) {
        QPdfWriter pdf(path);
        pdf.setResolution(static_cast<int>(kPixelsPerInch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setPageSize(QPageSize(QSizeF(size.width() / kPixelsPerInch, size.height() / kPixelsPerInch),
                                  QPageSize::Inch, QString(), QPageSize::ExactMatch));
        QPainter painter;
        if (!painter.begin(&pdf)) return false;
        figure.render(painter, size);
        return painter.end();
    }
    return false;
}

}  // namespace velorin::ternary
