// The desktop's theme icons are the program's own: each PNG is the image of
// Velorin.ico at its size, pixel for pixel, and the scalable one draws the
// same picture.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <map>

namespace {

const QString kThemeDir = QStringLiteral(VELORIN_SOURCE_DIR "/packaging/icons/hicolor");
const QString kName = QStringLiteral(VELORIN_APP_ID);  // the theme icon is named after the application

// Every image of Velorin.ico by its width. Images are compared premultiplied,
// as they are drawn: the icon reader premultiplies, and an edge pixel's
// colour then keeps only the precision its opacity leaves it.
std::map<int, QImage> icoImages() {
    std::map<int, QImage> images;
    QImageReader reader(QStringLiteral(VELORIN_SOURCE_DIR "/Velorin.ico"));
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i)) break;
        const QImage image = reader.read();
        if (!image.isNull()) images[image.width()] = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return images;
}

TEST(ThemeIcons, EachSizeIsTheImageOfVelorinIco) {
    const std::map<int, QImage> ico = icoImages();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QString path = QString("%1/%2x%2/apps/%3.png").arg(kThemeDir).arg(size).arg(kName);
        const QImage png = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(png.isNull()) << path.toStdString();
        ASSERT_TRUE(ico.count(size)) << "Velorin.ico has no image of " << size << " px";
        EXPECT_EQ(png.size(), QSize(size, size));
        EXPECT_TRUE(png == ico.at(size)) << path.toStdString() << " differs from Velorin.ico's image";
    }
    // No theme folder of a size the icon file lacks.
    for (const QString& folder : QDir(kThemeDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (folder == "scalable") continue;
        EXPECT_TRUE(ico.count(folder.section('x', 0, 0).toInt())) << folder.toStdString();
    }
}

TEST(ThemeIcons, TheScalableIconDrawsTheSamePicture) {
    QSvgRenderer svg(QString("%1/scalable/apps/%2.svg").arg(kThemeDir, kName));
    ASSERT_TRUE(svg.isValid());
    const QImage reference = icoImages().at(256);
    QImage drawn(256, 256, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        svg.render(&painter);
    }
    // Edges are drawn a little differently: compare the pictures blurred by
    // their mean colour over 16 x 16 blocks, and count the pixels that differ
    // outright.
    double worstBlock = 0;
    int differing = 0;
    for (int by = 0; by < 256; by += 16) {
        for (int bx = 0; bx < 256; bx += 16) {
            double sum[2][4] = {};
            for (int y = by; y < by + 16; ++y) {
                for (int x = bx; x < bx + 16; ++x) {
                    const QColor c[2] = {QColor::fromRgba(reference.pixel(x, y)), QColor::fromRgba(drawn.pixel(x, y))};
                    for (int k = 0; k < 2; ++k) {
                        const double a = c[k].alphaF();
                        const double v[4] = {c[k].red() * a, c[k].green() * a, c[k].blue() * a, 255 * a};
                        for (int j = 0; j < 4; ++j) sum[k][j] += v[j];
                    }
                    const int diff = std::abs(c[0].red() - c[1].red()) + std::abs(c[0].green() - c[1].green()) +
                           std::abs(c[0].blue() - c[1].blue()) + std::abs(c[0].alpha() - c[1].alpha());
                    differing += diff > 96;
                }
            }
            for (int j = 0; j < 4; ++j) worstBlock = std::max(worstBlock, std::abs(sum[0][j] - sum[1][j]) / 256);
        }
    }
    EXPECT_LT(worstBlock, 24) << "a 16 x 16 block's mean colour differs by up to " << worstBlock;
    EXPECT_LT(differing, 256 * 256 / 25) << differing << " pixels differ outright";
}

}  // namespace
