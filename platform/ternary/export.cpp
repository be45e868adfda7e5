#include "platform/ternary/export.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/files/save_file.h"
#include "platform/ternary/figure.h"
#include "platform/ternary/image_memory.h"
#include "platform/ternary/png_writer.h"

namespace velorin::ternary {

namespace {

constexpr double kMetresPerInch = 0.0254;
// What the SVG and PDF files say they hold.
constexpr const char* kDocumentTitle = "Ternary diagram";
constexpr const char* kCreator = "Velorin";

// What WholeWrites holds before it writes to the file: few system calls for
// the many small writes of the PDF writer, little memory for large drawings.
constexpr qsizetype kHeldBytes = 1 << 16;
// The size at which the progress of writing shows half way: about that of a
// diagram of many points.
constexpr double kTypicalFileBytes = 4e6;

// Hands what the SVG, PDF and PNG writers write on to a save file, in pieces
// of kHeldBytes: few system calls for the many small writes of the PDF
// writer, little memory for large drawings. The writers do not check every
// write; the first failure is kept with its cause.
class WholeWrites final : public QIODevice {
public:
    // `progress` hears of each piece written, with the share of the work
    // done: from `from` on, nearing 1 as the file grows (its final size is
    // not known before it is written).
    WholeWrites(files::SaveFile& file, const SaveProgress& progress) : file_(file), progress_(progress) {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    void setProgressFrom(double from) { from_ = from; }
    // Tells `progress` of `fraction`; false, and the writes fail, once it answers false.
    bool report(double fraction) {
        if (!progress_ || !cause_.isEmpty()) return cause_.isEmpty();
        if (!progress_(fraction)) cause_ = QStringLiteral("cancelled");
        return cause_.isEmpty();
    }

    // Writes out what is held. Empty when everything reached the file, else why not.
    QString finish() {
        writeHeld();
        return cause_;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        if (!cause_.isEmpty()) return -1;
        held_.append(data, length);
        if (held_.size() >= kHeldBytes) writeHeld();
        return cause_.isEmpty() ? length : -1;
    }

private:
    void writeHeld() {
        if (cause_.isEmpty() && !held_.isEmpty()) {
            const std::string cause = file_.write(std::string_view(held_.constData(), static_cast<std::size_t>(held_.size())));
            if (!cause.empty()) cause_ = QString::fromLocal8Bit(cause);
            written_ += static_cast<double>(held_.size());
            report(from_ + (1 - from_) * written_ / (written_ + kTypicalFileBytes));
        }
        held_.clear();
    }

    files::SaveFile& file_;
    const SaveProgress& progress_;
    double from_ = 0;
    double written_ = 0;
    QByteArray held_;
    QString cause_;
};

// The device is given the size in pixels at 100 pixels per inch, so that the
// figure is laid out and drawn as on screen, and the size in inches follows.
bool drawSvg(const Figure& figure, QIODevice& out, QSize size) {
    QSvgGenerator svg;
    svg.setOutputDevice(&out);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(static_cast<int>(kPixelsPerInch));
    svg.setTitle(QString::fromLatin1(kDocumentTitle));
    svg.setDescription(QString::fromLatin1(kCreator));
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    figure.render(painter, size);
    return painter.end();
}

bool drawPdf(const Figure& figure, QIODevice& out, QSize size) {
    QPdfWriter pdf(&out);
    pdf.setResolution(static_cast<int>(kPixelsPerInch));
    pdf.setTitle(QString::fromLatin1(kDocumentTitle));
    pdf.setCreator(QString::fromLatin1(kCreator));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPageSize(QPageSize(QSizeF(size.width() / kPixelsPerInch, size.height() / kPixelsPerInch), QPageSize::Inch,
                              QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&pdf)) return false;
    figure.render(painter, size);
    return painter.end();
}

// True when every pixel of a 32-bit ARGB image has full alpha.
bool opaqueThroughout(const QImage& image) {
    const auto width = static_cast<std::size_t>(image.width());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t all = 0xff000000u;
        for (std::size_t x = 0; x < width; ++x) all &= row[x];
        if (all < 0xff000000u) return false;
    }
    return true;
}

}  // namespace

std::optional<FileFormat> formatOfName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0) return FileFormat::Png;
    if (suffix.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) return FileFormat::Svg;
    if (suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) return FileFormat::Pdf;
    return std::nullopt;
}

QImage renderAtResolution(const Figure& figure, QSize size, double pixelsPerInch) {
    size = size.expandedTo(QSize(1, 1));
    const double scale = pixelsPerInch / kPixelsPerInch;
    const QSize pixels =
        QSize(static_cast<int>(std::lround(size.width() * scale)), static_cast<int>(std::lround(size.height() * scale)))
            .expandedTo(QSize(1, 1));
    QImage image = imageInOwnPages(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(static_cast<double>(pixels.width()) / size.width(),
                  static_cast<double>(pixels.height()) / size.height());
    figure.render(painter, size);
    painter.end();
    // Opaque throughout: no alpha channel in the file or on the clipboard.
    // Painted over white, every pixel is opaque, and an opaque premultiplied
    // pixel has the bits of the same RGB32 pixel: the image is taken as RGB32
    // where it lies instead of converted into a second one.
    if (!opaqueThroughout(image) || !image.reinterpretAsFormat(QImage::Format_RGB32))
        image = image.convertToFormat(QImage::Format_RGB32);
    const int dotsPerMetre = static_cast<int>(std::lround(pixelsPerInch / kMetresPerInch));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

QString writeFigure(const Figure& figure, const std::string& path, FileFormat format, QSize size, double pixelsPerInch,
                    const SaveProgress& progress) {
    size = size.expandedTo(QSize(1, 1));
    files::SaveFile file;
    if (const std::string cause = file.open(path); !cause.empty()) return QString::fromLocal8Bit(cause);
    WholeWrites out(file, progress);
    bool drawn = false;
    if (out.report(0)) {
        switch (format) {
        case FileFormat::Png: {
            QImage image = renderAtResolution(figure, size, pixelsPerInch);
            out.setProgressFrom(0.5);
            const QByteArray png = pngOf(std::move(image));
            drawn = out.report(0.5) && !png.isEmpty() && out.write(png) == png.size();
            break;
        }
        case FileFormat::Svg: drawn = drawSvg(figure, out, size); break;
        case FileFormat::Pdf: drawn = drawPdf(figure, out, size); break;
        }
    }
    QString cause = out.finish();
    if (cause.isEmpty() && !out.report(1)) cause = out.finish();
    if (cause.isEmpty() && !drawn) cause = QStringLiteral("the figure could not be drawn");
    if (!cause.isEmpty()) {
        file.cancel();
        return cause;
    }
    if (const std::string failed = file.commit(); !failed.empty()) return QString::fromLocal8Bit(failed);
    return {};
}

QString writeFigure(const Figure& figure, const QString& path, FileFormat format, QSize size, double pixelsPerInch,
                    const SaveProgress& progress) {
    return writeFigure(figure, QFile::encodeName(path).toStdString(), format, size, pixelsPerInch, progress);
}

bool saveFigure(const Figure& figure, const QString& path, QSize size) {
    const std::optional<FileFormat> format = formatOfName(path);
    return format && writeFigure(figure, path, *format, size, kPixelsPerInch).isEmpty();
}

}  // namespace velorin::ternary
