// render_bench [--reps N] [--style shared|inline] [ROWS...]
//
// plot-render end to end beside its floor, side by side in one run: for each
// size of the reader benchmark's workbooks (100,000 and 1,000,000 rows unless
// ROWS are given) and each of their two styles (shared strings, as
// spreadsheet programs write them; inline texts and numbers marked t="n", as
// many Python and web exporters write them; both unless --style picks one),
// N times (9 by default) in turn, the floor (zlib inflating the sheet's XML in
// this process through a 256 KiB window, nothing done with the bytes) and one
// plot-render process drawing the Sandstone diagram to a PNG. On a shared
// machine both then see the same load; the medians of the floor and of
// plot-render's timings (start: the GUI application made; read; merge and
// test; draw; render: draw and write the PNG), of the process's wall time,
// and their ratios to the floor are printed, each ratio beside its bar:
//   read_ms (open, list, read the sheet, copy the four columns) at most 1.5
//   times the floor at 100,000 rows and 1.6 times at 1,000,000 rows, for
//   either style; the whole plot-render process at most 3.0 times the floor
//   at 1,000,000 rows.
// Then, on the 1,000,000-row workbook, the diagram saved by plot-render as
// PNG, SVG and PDF (3 runs each, medians): the time to draw and write the
// file (render_ms), the file's size and the process's peak memory, each beside
// its bar (SVG and PDF at most 2 s, 25 MB and a peak of 250 MB; PNG is shown
// for comparison). Exits non-zero when a bar is missed. The workbooks are made
// once by `workbook_bench --make-xlsx` or `--make-xlsx-inline` into
// $VELORIN_BENCH_CACHE or /tmp/velorin-bench.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/plot/rows_workbook.h"
#include "bench/workbook/inflate_floor.h"

namespace fs = std::filesystem;

namespace {

// The bars, as multiples of the floor.
constexpr double kReadBar100k = 1.5;
constexpr double kReadBar1m = 1.6;
constexpr double kProcessBar1m = 3.0;
// The bars of a vector export of 1,000,000 points.
constexpr double kExportBarMs = 2000;
constexpr double kExportBarMB = 25;
constexpr double kExportPeakBarMB = 250;
constexpr std::size_t kExportRows = 1000000;
constexpr int kExportReps = 3;

const char* const kSheetPart = "xl/worksheets/sheet1.xml";

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One plot-render process: its JSON timings and its wall time.
struct Render {
    std::map<std::string, double> ms;
    double wallMs = 0;
    double peakMB = 0;  // the process's peak resident memory
    bool ok = false;
};

Render runPlotRender(const std::string& workbook, const std::string& out) {
    int fds[2];
    Render r;
    if (pipe(fds) != 0) return r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl(VELORIN_PLOT_RENDER, "velorin-plot", "--workbook", workbook.c_str(), "--sheet", "Data", "--apex", "Q",
              "--left", "F", "--right", "L", "--series", "Series", "--type", "Sandstone", "--out", out.c_str(),
              "--timings", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string json;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) json.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.wallMs = msSince(start);
    r.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    for (const char* key : {"start_ms", "read_ms", "merge_test_ms", "draw_ms", "render_ms"}) {
        const std::size_t at = json.find(std::string("\"") + key + "\": ");
        if (at == std::string::npos)
            r.ok = false;
        else
            r.ms[key] = std::atof(json.c_str() + at + std::strlen(key) + 4);
    }
    return r;
}

}  // namespace

// "0.42 (<= 1.5)" when the figure has a bar at this size, else the figure alone;
// clears `met` when the bar is missed.
std::string besideBar(double ratio, double bar, bool& met) {
    char text[48];
    if (bar <= 0) {
        std::snprintf(text, sizeof text, "%.2f", ratio);
        return text;
    }
    const bool ok = ratio <= bar;
    met = met && ok;
    std::snprintf(text, sizeof text, "%.2f (<= %.1f%s)", ratio, bar, ok ? "" : " MISSED");
    return text;
}

int main(int argc, char** argv) {
    int reps = 9;
    std::vector<std::size_t> sizes;
    std::vector<bool> styles = {false, true};  // inline texts?
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--style") == 0 && i + 1 < argc)
            styles = {std::strcmp(argv[++i], "inline") == 0};
        else
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty()) sizes = {100000, 1000000};
    const std::string out = (fs::temp_directory_path() / "velorin-render-bench.png").string();
    std::printf("%9s %7s %9s %7s %9s %7s %7s %7s %9s %20s %20s\n", "rows", "style", "floor ms", "start", "read ms",
                "merge", "draw", "render", "process", "read/floor (bar)", "proc/floor (bar)");
    bool met = true;
    for (const std::size_t rows : sizes) {
        for (const bool inlineTexts : styles) {
            const std::string path = velorin::bench::rowsWorkbook(rows, inlineTexts);
            std::vector<double> floorMs, wallMs;
            std::map<std::string, std::vector<double>> ms;
            for (int i = 0; i < reps; ++i) {
                const auto t = std::chrono::steady_clock::now();
                if (velorin::bench::inflateStreamed(path, kSheetPart) == 0) return 1;
                floorMs.push_back(msSince(t));
                const Render r = runPlotRender(path, out);
                if (!r.ok) {
                    std::fprintf(stderr, "plot-render failed on %s\n", path.c_str());
                    return 1;
                }
                wallMs.push_back(r.wallMs);
                for (const auto& [key, value] : r.ms) ms[key].push_back(value);
            }
            const double f = median(floorMs), read = median(ms["read_ms"]), wall = median(wallMs);
            const double readBar = rows == 100000 ? kReadBar100k : rows == 1000000 ? kReadBar1m : 0;
            const double processBar = rows == 1000000 ? kProcessBar1m : 0;
            const std::string readText = besideBar(read / f, readBar, met);
            const std::string processText = besideBar(wall / f, processBar, met);
            std::printf("%9zu %7s %9.1f %7.1f %9.1f %7.1f %7.1f %7.1f %9.1f %20s %20s\n", rows,
                        inlineTexts ? "inline" : "shared", f, median(ms["start_ms"]), read, median(ms["merge_test_ms"]),
                        median(ms["draw_ms"]), median(ms["render_ms"]), wall, readText.c_str(), processText.c_str());
            std::fflush(stdout);
        }
    }
    std::printf(
        "bars: read at most %.1f x the floor at 100,000 rows and %.1f x at 1,000,000, either style; the process at "
        "most %.1f x at 1,000,000: %s\n",
        kReadBar100k, kReadBar1m, kProcessBar1m, met ? "met" : "MISSED");
    std::remove(out.c_str());

    // Saving a million points in each format.
    bool exportsMet = true;
    const std::string workbook = velorin::bench::rowsWorkbook(kExportRows);
    std::printf("\n%9s %7s %12s %14s %12s\n", "format", "rows", "render ms", "file MB", "peak MB");
    for (const char* format : {"png", "svg", "pdf"}) {
        const std::string file = (fs::temp_directory_path() / (std::string("velorin-export-bench.") + format)).string();
        std::vector<double> renderMs, sizeMB, peakMB;
        for (int i = 0; i < kExportReps; ++i) {
            const Render r = runPlotRender(workbook, file);
            if (!r.ok) {
                std::fprintf(stderr, "plot-render failed to write %s\n", file.c_str());
                return 1;
            }
            renderMs.push_back(r.ms.at("render_ms"));
            sizeMB.push_back(static_cast<double>(fs::file_size(file)) / 1e6);
            peakMB.push_back(r.peakMB);
        }
        std::remove(file.c_str());
        const double ms = median(renderMs), mb = median(sizeMB), peak = median(peakMB);
        const bool vector = std::strcmp(format, "png") != 0;
        if (vector) {
            exportsMet = exportsMet && ms <= kExportBarMs && mb <= kExportBarMB && peak <= kExportPeakBarMB;
            std::printf("%9s %7zu %6.0f (%4.0f) %7.1f (%4.0f) %5.0f (%4.0f)\n", format, kExportRows, ms, kExportBarMs, mb,
                        kExportBarMB, peak, kExportPeakBarMB);
        } else {
            std::printf("%9s %7zu %6.0f %5s %7.1f %6s %5.0f\n", format, kExportRows, ms, "", mb, "", peak);
        }
        std::fflush(stdout);
    }
    std::printf("bars (in brackets): SVG and PDF of 1,000,000 points at most %.0f ms, %.0f MB, a peak of %.0f MB: %s\n",
                kExportBarMs, kExportBarMB, kExportPeakBarMB, exportsMet ? "all met" : "MISSED");
    return met && exportsMet ? 0 : 1;
}
