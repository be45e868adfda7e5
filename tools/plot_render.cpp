// plot-render: the Plot command without a window, from a workbook to a PNG,
// SVG or PDF file. It picks the sheet, the columns and the diagram type through
// the program's own handlers, exactly as a user would in the window.
//
//   plot-render --workbook FILE --sheet NAME --apex COL --left COL --right COL
//               --series COL --type "TYPE" [--marker 40] [--size 698x673] --out FILE
//               [--fields FILE.csv] [--templates DIR]
//
// --fields also writes the classification table: one line per data row drawn,
// with its sheet row, series, three values, field and group (UTF-8, RFC 4180).
// --templates reads the template files of DIR first, as the program reads the
// user's templates folder: their types can then be given to --type.
//
// Prints one JSON line of timings in milliseconds on standard output:
// start_ms (from the start of main to the GUI application made), read_ms
// (open, list the sheets, read the sheet, copy the four columns),
// merge_test_ms and draw_ms (Plot), render_ms (draw and write the file) and
// total_ms (from the start of main to the file written). Exit status: 0
// done, 1 a failure (message on standard error), 2 the sum warning.
#include <QGuiApplication>
#include <QSize>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "diagram/classified_rows.h"
#include "diagram/plot_command.h"
#include "diagram/templates/template_folder.h"
#include "app/layout.h"
#include "platform/ternary/export.h"
#include "tools/headless_session.h"

namespace {

// The plot area's interior, where the window shows the figure: "698x673".
const std::string kPlotAreaSize = std::to_string(velorin::app::layout::kPlotInteriorWidth) + "x" +
                                  std::to_string(velorin::app::layout::kPlotInteriorHeight);

const std::string kUsage =
    "usage: plot-render --workbook FILE --sheet NAME --apex COL --left COL --right COL\n"
    "                   --series COL --type \"TYPE\" [--marker 40] [--size " +
    kPlotAreaSize + "] --out FILE\n                   [--fields FILE.csv] [--templates DIR]\n";

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The classification table of the figure's rows, written whole or not at all:
// into a file beside the target, renamed onto it once complete.
bool writeFields(const velorin::ternary::Figure& figure, const std::string& path) {
    const velorin::diagram::PlottedRows* rows = velorin::diagram::plottedRowsOf(figure);
    if (!rows) return false;
    const std::string csv = velorin::diagram::classificationCsv(*rows);
    const std::string part = path + ".part";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(csv.data(), static_cast<std::streamsize>(csv.size()));
    out.close();
    if (out && std::rename(part.c_str(), path.c_str()) == 0) return true;
    std::remove(part.c_str());
    return false;
}

bool parseSize(const std::string& text, QSize& size) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w <= 0 || h <= 0 || w > 20000 ||
        h > 20000)
        return false;
    size = QSize(w, h);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto mainStart = std::chrono::steady_clock::now();
    std::map<std::string, std::string> opt{{"--marker", "40"}, {"--size", kPlotAreaSize}};
    const char* required[] = {"--workbook", "--sheet", "--apex", "--left", "--right", "--series", "--type", "--out"};
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--help" || key == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (key.rfind("--", 0) != 0 || i + 1 >= argc) {
            std::cerr << kUsage;
            return 1;
        }
        opt[key] = argv[++i];
    }
    for (const char* r : required)
        if (!opt.count(r)) {
            std::cerr << "plot-render: " << r << " is missing\n" << kUsage;
            return 1;
        }
    QSize size;
    if (!parseSize(opt["--size"], size)) {
        std::cerr << "plot-render: --size must be WIDTHxHEIGHT in pixels, such as " << kPlotAreaSize << "\n";
        return 1;
    }

    // Text needs a GUI application; no display is needed to draw into images.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // a decimal point in the timings, whatever the locale
    const double startMs = msSince(mainStart);

    if (opt.count("--templates"))
        for (const std::string& refusal : velorin::diagram::loadTemplateFolder(opt["--templates"]))
            std::cerr << "plot-render: " << refusal << "\n";

    velorin::tools::HeadlessSession session;
    try {
        auto t = std::chrono::steady_clock::now();
        session.open(opt["--workbook"]);
        session.pickSheet(opt["--sheet"]);
        session.pickColumns(opt["--apex"], opt["--left"], opt["--right"], opt["--series"]);
        const double readMs = msSince(t);
        session.pickType(opt["--type"]);

        if (!session.plot(opt["--marker"])) {
            std::cerr << "plot-render: " << velorin::diagram::kSumWarningText << "\n";
            return 2;
        }
        t = std::chrono::steady_clock::now();
        if (!velorin::ternary::saveFigure(*session.figure(), QString::fromStdString(opt["--out"]), size)) {
            std::cerr << "plot-render: could not write " << opt["--out"] << "\n";
            return 1;
        }
        const double renderMs = msSince(t);
        if (opt.count("--fields") && !writeFields(*session.figure(), opt["--fields"])) {
            std::cerr << "plot-render: could not write " << opt["--fields"] << "\n";
            return 1;
        }
        std::printf(
            "{\"start_ms\": %.1f, \"read_ms\": %.1f, \"merge_test_ms\": %.1f, \"draw_ms\": %.1f, \"render_ms\": %.1f, "
            "\"total_ms\": %.1f}\n",
            startMs, readMs, session.mergeTestMs(), session.drawMs(), renderMs, msSince(mainStart));
    } catch (const std::exception& e) {
        std::cerr << "plot-render: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
