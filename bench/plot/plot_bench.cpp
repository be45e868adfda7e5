// plot_bench [ROWS...]
//
// End to end, as a user does it: open the workbook, pick the sheet, pick the
// four columns and the diagram type, press Plot and draw the figure at the
// plot area's size (698 x 673). Each case runs in a process of its own so its
// peak memory (ru_maxrss) is its own. The workbooks are the reader
// benchmark's (a text series and three numbers), made once by
// `workbook_bench --make-xlsx` into $VELORIN_BENCH_CACHE or /tmp/velorin-bench.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/layout.h"
#include "tools/headless_session.h"

namespace fs = std::filesystem;

namespace {

constexpr QSize kPlotAreaInterior{velorin::app::layout::kPlotInteriorWidth, velorin::app::layout::kPlotInteriorHeight};

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

std::string workbookFor(std::size_t rows) {
    const char* env = std::getenv("VELORIN_BENCH_CACHE");
    const fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path() / "velorin-bench";
    fs::create_directories(dir);
    const fs::path p = dir / ("rows-" + std::to_string(rows) + ".xlsx");
    if (!fs::exists(p)) {
        const std::string cmd =
            std::string(VELORIN_WORKBOOK_BENCH) + " --make-xlsx " + std::to_string(rows) + " '" + p.string() + "'";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "could not make %s\n", p.c_str());
            std::exit(1);
        }
    }
    return p.string();
}

// Runs in the child: prints one result line.
int runCase(std::size_t rows, const std::string& path, int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    velorin::tools::HeadlessSession s;
    const auto start = std::chrono::steady_clock::now();
    s.open(path);
    s.pickSheet("Data");
    const double readMs = msSince(start);
    s.pickColumns("Q", "F", "L", "Series");
    s.pickType("Sandstone");
    if (!s.plot("40")) {
        std::fprintf(stderr, "the sum warning ended the press\n");
        return 1;
    }
    const auto drawStart = std::chrono::steady_clock::now();
    QImage image(kPlotAreaInterior, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        s.figure()->render(p, kPlotAreaInterior);
    }
    const double renderMs = msSince(drawStart);
    const double totalMs = msSince(start);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf(
        "%9zu rows: total %8.1f ms (open+sheet %7.1f, merge+test %6.1f, figure %6.1f, "
        "render %6.1f)  peak memory %6.1f MB\n",
        rows, totalMs, readMs, s.mergeTestMs(), s.drawMs(), renderMs, static_cast<double>(ru.ru_maxrss) / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {100000, 1000000};
    std::printf(
        "Open, pick sheet and columns, Plot, draw at %dx%d (targets: 100,000 rows <= 500 ms; "
        "1,000,000 rows <= 4000 ms and < 400 MB)\n",
        kPlotAreaInterior.width(), kPlotAreaInterior.height());
    std::fflush(stdout);
    int status = 0;
    for (std::size_t rows : sizes) {
        const std::string path = workbookFor(rows);
        const pid_t pid = fork();
        if (pid == 0) {
            const int rc = runCase(rows, path, argc, argv);
            std::fflush(stdout);
            std::_Exit(rc);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) status = 1;
    }
    return status;
}
