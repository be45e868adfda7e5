// Writing a figure to PNG, SVG and PDF: the format of a name, the resolution
// of images, the size in inches of every format, and failures that leave
// nothing behind.
#include "platform/ternary/export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "platform/ternary/figure.h"
#include "tests/support/saved_files.h"
#include "tests/ternary/figure_test_support.h"

namespace velorin::ternary {
namespace {

using figure_tests::kPlotArea;
using saved_files::drawnOnAScreenOfRatio;
using saved_files::opaque;
using saved_files::shareUnlikeDownscaled;

// Colour difference in any channel beyond which two pixels count as unlike,
// comparing a picture with one drawn three times finer. Of the inked pixels,
// the edges of thin lines (7 % at 300 pixels per inch) differ by more.
constexpr int kLikeTolerance = 48;

// Something of every kind a figure draws: lines solid and dashed, texts plain
// and turned, markers, titles, the grid and the legend.
std::shared_ptr<Figure> sampleFigure() {
    auto f = std::make_shared<Figure>(13, 10);
    f->drawSegment({0.9, 0.1, 0}, {0.9, 0, 0.1}, "black", LineStyle::Solid);
    f->drawSegment({0.5, 0.5, 0}, {0, 0.5, 0.5}, "black", LineStyle::Dashed);
    f->placeText({-0.14, 0.6, 0.4}, "based on Folk, 1968", "grey", 10, 0.5, 0, Anchor::Default);
    f->placeText({0.3, 0.35, 0.35}, "Lithic\nArenite", "blue", 12, 0.5, 63, Anchor::Centred);
    f->drawPointSet({0.2, 0.5}, {0.3, 0.2}, {0.5, 0.3}, "A", 40);
    f->drawPointSet({0.6}, {0.1}, {0.3}, "B", 90);
    f->setAxisTitles("Quartz", "Feldspar", "Rock fragments", 12);
    f->showGrid(true, true, 0.6);
    f->showLegend();
    return f;
}

TEST(SaveFigure, WritesEachFormatByItsExtension) {
    const auto figure = sampleFigure();
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString dir = temporary.path();
    struct Case {
        const char* name;
        const char* magic;
    };
    for (const Case& c : {Case{"f.png", "\x89PNG"}, Case{"f.svg", "<?xml"}, Case{"f.pdf", "%PDF"}}) {
        const QString path = dir + "/" + c.name;
        QFile::remove(path);
        ASSERT_TRUE(saveFigure(*figure, path, QSize(698, 673))) << c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(8).startsWith(c.magic)) << c.name;
    }
    EXPECT_FALSE(saveFigure(*figure, dir + "/f.bmpx", QSize(698, 673)));
    EXPECT_FALSE(QFile::exists(dir + "/f.bmpx"));
    const QImage png(dir + "/f.png");
    EXPECT_EQ(png.size(), QSize(698, 673));
    QFile svg(dir + "/f.svg");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("based on Folk, 1968"));  // texts stay texts in vector output
}

TEST(FormatOfName, GoesByTheExtensionInAnyCase) {
    const struct {
        const char* name;
        std::optional<FileFormat> format;
    } cases[] = {
        {"/tmp/a.png", FileFormat::Png},
        {"a.PNG", FileFormat::Png},
        {"a.Svg", FileFormat::Svg},
        {"a.b.pdf", FileFormat::Pdf},
        {"dir.svg/a.pdf", FileFormat::Pdf},
        {"a", std::nullopt},
        {"a.png.txt", std::nullopt},
        {"a.v2", std::nullopt},
        {"png", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(formatOfName(c.name), c.format) << c.name;
}

TEST(RenderAtResolution, DrawsTheLayoutShownOnScreenWithThreeTimesThePixels) {
    const auto figure = sampleFigure();
    const QImage image = renderAtResolution(*figure, kPlotArea, 300);
    // 6.98 x 6.73 inches at 300 pixels per inch, tagged so.
    ASSERT_EQ(image.size(), QSize(2094, 2019));
    EXPECT_EQ(image.dotsPerMeterX(), 11811);
    EXPECT_EQ(image.dotsPerMeterY(), 11811);
    EXPECT_FALSE(image.hasAlphaChannel());
    // Exactly what the widget draws on a screen of three device pixels per pixel ...
    EXPECT_TRUE(opaque(image) == opaque(drawnOnAScreenOfRatio(*figure, kPlotArea, 3)));
    // ... and, brought down to 100 pixels per inch, what it draws on this one.
    const QImage shown = figure->renderImage(kPlotArea);
    EXPECT_LT(shareUnlikeDownscaled(image, shown, 3, kLikeTolerance), 0.2);
    // The comparison sees a figure laid out at the larger size, as one that
    // only scaled the pixels would be: its texts and markers a third as large.
    EXPECT_GT(shareUnlikeDownscaled(figure->renderImage(kPlotArea * 3), shown, 3, kLikeTolerance), 0.5);
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WriteFigure, EachFormatKeepsTheShownSizeInInches) {
    const auto figure = sampleFigure();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const FileFormat format : {FileFormat::Png, FileFormat::Svg, FileFormat::Pdf}) {
        const QString path = dir.filePath("diagram");  // the format is the caller's, not the name's
        ASSERT_EQ(writeFigure(*figure, path, format, kPlotArea, 300), QString());
        const QByteArray bytes = contentsOf(path);
        if (format == FileFormat::Png) {
            ASSERT_TRUE(bytes.startsWith("\x89PNG"));
            const QImage png = QImage::fromData(bytes, "PNG");
            EXPECT_EQ(png.size(), QSize(2094, 2019));
            EXPECT_EQ(png.dotsPerMeterX(), 11811);
            EXPECT_TRUE(opaque(png) == opaque(renderAtResolution(*figure, kPlotArea, 300)));
        } else if (format == FileFormat::Svg) {
            const saved_files::SvgRead svg = saved_files::readSvg(bytes);
            ASSERT_EQ(svg.error, QString());
            EXPECT_NEAR(svg.sizeMillimetres.width(), 6.98 * 25.4, 0.01);
            EXPECT_NEAR(svg.sizeMillimetres.height(), 6.73 * 25.4, 0.01);
            for (const char* text :
                 {"based on Folk, 1968", "Lithic", "Arenite", "Quartz", "Feldspar", "Rock fragments", "A", "B"})
                EXPECT_TRUE(svg.texts.contains(text))
                    << text << " is not a text: " << svg.texts.join('|').toStdString();
        } else {
            ASSERT_TRUE(bytes.startsWith("%PDF-"));
            const std::vector<QSizeF> pages = saved_files::pdfPageSizes(bytes);
            ASSERT_EQ(pages.size(), 1u);
            // PDF pages come in whole points: 502.56 x 484.56 points, rounded.
            EXPECT_NEAR(pages[0].width(), 6.98 * 72, 0.5);
            EXPECT_NEAR(pages[0].height(), 6.73 * 72, 0.5);
        }
        QFile::remove(path);
    }
}

// Files of at most `bytes` for the life of the object, as on a disk that is
// nearly full: a longer write fails with EFBIG rather than ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    rlimit before_{};
    void (*signal_)(int) = nullptr;
};

TEST(WriteFigure, AFailureLeavesNoPartOfTheFileAndAnEarlierOneAsItWas) {
    const auto figure = sampleFigure();
    struct Case {
        const char* name;
        const char* file;                                 // inside the test's folder
        std::function<bool(const QString& dir)> arrange;  // false: the case cannot be made here
        bool limitSize = false;
    };
    const Case cases[] = {
        {"no such folder", "missing/diagram", [](const QString&) { return true; }},
        {"a file where the folder should be", "plain/diagram",
         [](const QString& dir) {
             QFile plain(dir + "/plain");
             return plain.open(QIODevice::WriteOnly) && plain.write("x") == 1;
         }},
        {"a folder that cannot be written", "locked/diagram",
         [](const QString& dir) {
             QDir(dir).mkdir("locked");
             QFile::setPermissions(dir + "/locked", QFile::ReadOwner | QFile::ExeOwner);
             QFile probe(dir + "/locked/probe");  // root writes there all the same
             if (!probe.open(QIODevice::WriteOnly)) return true;
             probe.remove();
             return false;
         }},
        {"a write that fails on the way, over an earlier file", "diagram",
         [](const QString& dir) {
             QFile earlier(dir + "/diagram");
             return earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7;
         },
         true},
    };
    for (const Case& c : cases) {
        for (const FileFormat format : {FileFormat::Png, FileFormat::Svg, FileFormat::Pdf}) {
            SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(static_cast<int>(format)));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            if (!c.arrange(dir.path())) {
                std::cout << "not tried, as this user writes there all the same: " << c.name << "\n";
                continue;
            }
            const QStringList before = saved_files::folderListing(dir.path());
            const QByteArray earlier = contentsOf(dir.filePath("diagram"));
            QString cause;
            {
                std::optional<FileSizeLimit> limit;
                if (c.limitSize) limit.emplace(1024);
                cause = writeFigure(*figure, dir.filePath(c.file), format, kPlotArea, 300);
            }
            EXPECT_FALSE(cause.isEmpty());
            EXPECT_EQ(saved_files::folderListing(dir.path()), before);
            EXPECT_EQ(contentsOf(dir.filePath("diagram")), earlier);
            QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
}

}  // namespace
}  // namespace velorin::ternary
