// render_bench [--reps N] [--style shared|inline] [ROWS...]
// render_bench --peer [--reps N] [ROWS]
//
// plot-render end to end beside its floor, side by side in one run: for each
// size of the reader benchmark's workbooks (100,000 and 1,000,000 rows unless
// ROWS are given) and each of their two styles (shared strings, as
// spreadsheet programs write them; inline texts and numbers marked t="n", as
// many Python and web exporters write them; both unless --style picks one),
// N times (9 by default) in turn, the floor (zlib inflating the sheet's XML in
// this process through a 256 KiB window, nothing done with the bytes) and one
// plot-render process drawing the Sandstone diagram to a PNG, both on the
// one processor core the benchmark started on. On a shared machine both then
// see the same load and the same core; the medians of the floor and of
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
//
// --peer: drawing beside the usual Python plotting stack, side by side in one
// run, on the workbook of ROWS rows (100,000 unless given). peer_plot.py reads
// the sheet once with pandas, then for each of N turns (9 by default) draws
// the same rows on a triangle to a PNG of the plot area's size with
// matplotlib (Agg) in a fresh child process and reports its drawing time;
// each turn, one velorin-plot process draws the Sandstone diagram to a PNG.
// Only drawing and writing the picture count on both sides: the peer's
// imports and reading are not timed, and velorin-plot's draw_ms + render_ms
// leave out its reading. The medians and their ratio are printed beside the
// bar: draw + render at most 1/7 of the peer's. The peer is skipped with one
// line when Debian's python3 with pandas, openpyxl and matplotlib is missing
// (`./scripts/setup python3-pandas python3-matplotlib` installs them).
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

#include "app/layout.h"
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
// The bar of drawing beside the peer: draw + render at most this share of its time.
constexpr double kPeerBar = 1.0 / 7;
constexpr std::size_t kPeerRows = 100000;
// Debian's interpreter, where its pandas and matplotlib packages go.
constexpr const char* kPython = "/usr/bin/python3";
// peer_plot.py's exit status when a module is missing.
constexpr int kPeerMissing = 3;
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

// The plot area's interior, which velorin-plot draws by default: "698x673".
const std::string kPlotArea = std::to_string(velorin::app::layout::kPlotInteriorWidth) + "x" +
                              std::to_string(velorin::app::layout::kPlotInteriorHeight);

// The peer: peer_plot.py running beside this process, talked to through its
// standard input and output.
class Peer {
public:
    // Starts the script on `workbook` and waits until it has read the sheet.
    // `skipped` says why when the peer cannot run here.
    Peer(const std::string& workbook, const std::string& out, std::string& skipped) {
        int toPeer[2], fromPeer[2];
        if (access(kPython, X_OK) != 0) {
            skipped = std::string(kPython) + " is missing";
            return;
        }
        if (pipe(toPeer) != 0 || pipe(fromPeer) != 0) {
            skipped = "no pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toPeer[0], 0);
            dup2(fromPeer[1], 1);
            close(toPeer[1]);
            close(fromPeer[0]);
            execl(kPython, "python3", VELORIN_PEER_SCRIPT, workbook.c_str(), "Data", "Q", "F", "L", "Series",
                  out.c_str(), kPlotArea.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toPeer[0]);
        close(fromPeer[1]);
        to_ = fdopen(toPeer[1], "w");
        from_ = fdopen(fromPeer[0], "r");
        if (readLine() != "ready") skipped = finish();
    }
    ~Peer() { finish(); }

    // One drawing: its time in milliseconds, or a negative number when it failed.
    double draw() {
        if (!to_ || std::fputs("draw\n", to_) < 0 || std::fflush(to_) != 0) return -1;
        const std::string line = readLine();
        return line.empty() ? -1 : std::atof(line.c_str());
    }

private:
    std::string readLine() {
        char buf[256];
        if (!from_ || !std::fgets(buf, sizeof buf, from_)) return {};
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return line;
    }
    // Ends the script; why it could not run, when it said so by its status.
    std::string finish() {
        if (to_) std::fclose(to_), to_ = nullptr;
        if (from_) std::fclose(from_), from_ = nullptr;
        if (pid_ <= 0) return {};
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == kPeerMissing)
            return "python3 lacks pandas, openpyxl or matplotlib";
        return "peer_plot.py failed (exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    }

    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

// Draw + render beside the peer, turn by turn. Returns the process's exit status.
int comparePeer(std::size_t rows, int reps) {
    const std::string workbook = velorin::bench::rowsWorkbook(rows);
    const std::string ours = (fs::temp_directory_path() / "velorin-peer-bench.png").string();
    const std::string theirs = (fs::temp_directory_path() / "velorin-peer-bench-peer.png").string();
    std::string skipped;
    Peer peer(workbook, theirs, skipped);
    if (!skipped.empty()) {
        std::printf("peer skipped: %s (./scripts/setup python3-pandas python3-matplotlib)\n", skipped.c_str());
        return 0;
    }
    std::vector<double> peerMs, drawMs, renderMs, oursMs;
    for (int i = 0; i < reps; ++i) {
        const double p = peer.draw();
        if (p < 0) {
            std::fprintf(stderr, "the peer failed to draw\n");
            return 1;
        }
        const Render r = runPlotRender(workbook, ours);
        if (!r.ok) {
            std::fprintf(stderr, "plot-render failed on %s\n", workbook.c_str());
            return 1;
        }
        peerMs.push_back(p);
        drawMs.push_back(r.ms.at("draw_ms"));
        renderMs.push_back(r.ms.at("render_ms"));
        oursMs.push_back(r.ms.at("draw_ms") + r.ms.at("render_ms"));
    }
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    const double p = median(peerMs), o = median(oursMs);
    std::printf("%9s %9s %9s %12s %12s %13s\n", "rows", "draw ms", "render ms", "draw+render", "peer ms", "ratio (bar)");
    std::printf("%9zu %9.1f %9.1f %12.1f %12.1f %6.3f (%.3f)\n", rows, median(drawMs), median(renderMs), o, p, o / p,
                kPeerBar);
    const bool met = o <= kPeerBar * p;
    std::printf("bar: draw + render at most 1/7 of the peer's drawing (pandas + matplotlib, Agg): %s\n",
                met ? "met" : "MISSED");
    return met ? 0 : 1;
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
    bool peer = false;
    std::vector<std::size_t> sizes;
    std::vector<bool> styles = {false, true};  // inline texts?
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--style") == 0 && i + 1 < argc)
            styles = {std::strcmp(argv[++i], "inline") == 0};
        else if (std::strcmp(argv[i], "--peer") == 0)
            peer = true;
        else
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    // The floor, plot-render and the peer on one core, whichever it is.
    if (const int core = velorin::bench::keepToOneCore(); core >= 0) std::printf("all on processor core %d\n", core);
    if (peer) return comparePeer(sizes.empty() ? kPeerRows : sizes.front(), reps);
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
