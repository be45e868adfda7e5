// workbook_bench [benchmark options]
//
// Generates (once, into $VELORIN_BENCH_CACHE or /tmp/velorin-bench) .xlsx
// workbooks of 100,000 and 1,000,000 data rows: a "Data" sheet with a text
// series column and three numbers Q, F, L (shared strings and full-precision
// numbers, as spreadsheet programs write them) and a small "Notes" sheet.
// Then measures listing the sheets, reading "Data" into a worksheet table,
// inflating only the sheet's XML (the floor: zlib through a 256 KiB window;
// and libdeflate inflating it whole), and the peak memory of reading the
// sheet in a fresh process (ru_maxrss) against the table's own size.
//
// `workbook_bench --side-by-side [REPS]` measures the floor and the reads in
// turn instead (see sideBySide). `workbook_bench --make-xlsx ROWS FILE` only
// writes such a workbook; `--make-xlsx-inline ROWS FILE` writes the same rows
// with the texts inline and the numbers marked t="n", as many Python and web
// exporters write them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/workbook/inflate_floor.h"
#include "platform/workbook/table/table_builder.h"
#include "platform/workbook/workbook_reader.h"
#include "platform/workbook/xlsx/xlsx_reader.h"
#include "tests/workbook/support/entry_points.h"

namespace fs = std::filesystem;
namespace wb = velorin::workbook;
namespace vb = velorin::bench;

namespace {

const char* const kSeries[] = {"Arkose",    "Quartz arenite",         "Litharenite", "Subarkose", "Sublitharenite",
                               "Greywacke", "Feldspathic litharenite"};

void addPart(zip_t* z, const std::string& name, const std::string& text) {
    void* copy = std::malloc(text.size());
    std::memcpy(copy, text.data(), text.size());
    zip_source_t* src = zip_source_buffer(z, copy, text.size(), 1);
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip add failed");
}

// Row i's three components (they add up to 1), as the shortest text that
// reads back the same, into buffers of 32 bytes: the same in both styles.
void rowComponents(std::size_t i, char* q, char* fl, char* l) {
    const double qv = static_cast<double>((i * 37) % 600) / 997.0;
    const double fv = static_cast<double>((i * 53) % 390) / 997.0;
    *std::to_chars(q, q + 31, qv).ptr = 0;
    *std::to_chars(fl, fl + 31, fv).ptr = 0;
    *std::to_chars(l, l + 31, 1.0 - qv - fv).ptr = 0;
}

// The "Data" sheet's rows with inline texts, as many Python and web exporters
// write them: the series as an inline string, the numbers marked t="n", the
// sheet's properties, views and row format before its data, no dimension.
void writeInlineSheet(std::FILE* f, std::size_t rows) {
    std::fprintf(f,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                 "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                 "<sheetPr><outlinePr summaryBelow=\"1\" summaryRight=\"1\"/></sheetPr>"
                 "<sheetViews><sheetView workbookViewId=\"0\"><selection activeCell=\"A1\" sqref=\"A1\"/>"
                 "</sheetView></sheetViews><sheetFormatPr baseColWidth=\"8\" defaultRowHeight=\"15\"/><sheetData>"
                 "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Series</t></is></c>"
                 "<c r=\"B1\" t=\"inlineStr\"><is><t>Q</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>F</t></is></c>"
                 "<c r=\"D1\" t=\"inlineStr\"><is><t>L</t></is></c></row>");
    char q[32], fl[32], l[32];
    for (std::size_t i = 0; i < rows; ++i) {
        const std::size_t r = i + 2;
        rowComponents(i, q, fl, l);
        std::fprintf(f,
                     "<row r=\"%zu\"><c r=\"A%zu\" t=\"inlineStr\"><is><t>%s</t></is></c>"
                     "<c r=\"B%zu\" t=\"n\"><v>%s</v></c><c r=\"C%zu\" t=\"n\"><v>%s</v></c>"
                     "<c r=\"D%zu\" t=\"n\"><v>%s</v></c></row>",
                     r, r, kSeries[(i / 3) % 7], r, q, r, fl, r, l);
    }
    std::fprintf(f, "</sheetData></worksheet>");
}

// `inlineTexts`: the "Data" sheet as writeInlineSheet writes it; otherwise
// with shared strings and a dimension, as spreadsheet programs write it.
void makeXlsx(std::size_t rows, const std::string& path, bool inlineTexts = false) {
    const std::string tmpSheet = path + ".sheet.xml";
    std::FILE* f = std::fopen(tmpSheet.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + tmpSheet);
    if (inlineTexts) {
        writeInlineSheet(f, rows);
    } else {
        std::fprintf(f,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                     "<dimension ref=\"A1:D%zu\"/><sheetData>"
                     "<row r=\"1\" spans=\"1:4\"><c r=\"A1\" t=\"s\"><v>7</v></c><c r=\"B1\" t=\"s\"><v>8</v></c>"
                     "<c r=\"C1\" t=\"s\"><v>9</v></c><c r=\"D1\" t=\"s\"><v>10</v></c></row>",
                     rows + 1);
        char q[32], fl[32], l[32];
        for (std::size_t i = 0; i < rows; ++i) {
            const std::size_t r = i + 2;
            rowComponents(i, q, fl, l);
            std::fprintf(f,
                         "<row r=\"%zu\" spans=\"1:4\"><c r=\"A%zu\" t=\"s\"><v>%zu</v></c><c r=\"B%zu\"><v>%s</v></c>"
                         "<c r=\"C%zu\"><v>%s</v></c><c r=\"D%zu\"><v>%s</v></c></row>",
                         r, r, (i / 3) % 7, r, q, r, fl, r, l);
        }
        std::fprintf(f, "</sheetData></worksheet>");
    }
    std::fclose(f);
    fs::remove(path);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("cannot create " + path);
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    addPart(z, "[Content_Types].xml",
            decl +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet2.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                "<Override PartName=\"/xl/sharedStrings.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
                "</Types>");
    addPart(z, "_rels/.rels",
            decl +
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" +
                rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    addPart(z, "xl/workbook.xml",
            decl + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                "\"><sheets>"
                "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Notes\" sheetId=\"2\" r:id=\"rId2\"/>"
                "</sheets></workbook>");
    addPart(z, "xl/_rels/workbook.xml.rels",
            decl +
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" +
                rel +
                "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"" +
                rel +
                "/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
                "<Relationship Id=\"rId3\" Type=\"" +
                rel +
                "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                "</Relationships>");
    std::string sst = decl + "<sst xmlns=\"" + main + "\" count=\"11\" uniqueCount=\"11\">";
    for (const char* s : kSeries) sst += std::string("<si><t>") + s + "</t></si>";
    sst += "<si><t>Series</t></si><si><t>Q</t></si><si><t>F</t></si><si><t>L</t></si></sst>";
    addPart(z, "xl/sharedStrings.xml", sst);
    addPart(z, "xl/worksheets/sheet2.xml",
            decl + "<worksheet xmlns=\"" + main +
                "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>"
                "Generated for the reader benchmark</t></is></c></row></sheetData></worksheet>");
    zip_source_t* src = zip_source_file(z, tmpSheet.c_str(), 0, -1);
    if (!src || zip_file_add(z, "xl/worksheets/sheet1.xml", src, ZIP_FL_OVERWRITE) < 0)
        throw std::runtime_error("zip add failed");
    if (zip_close(z) < 0) throw std::runtime_error("cannot write " + path);
    fs::remove(tmpSheet);
}

std::string workbookFor(std::size_t rows) {
    const char* env = std::getenv("VELORIN_BENCH_CACHE");
    const fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path() / "velorin-bench";
    fs::create_directories(dir);
    const fs::path p = dir / ("rows-" + std::to_string(rows) + ".xlsx");
    if (!fs::exists(p)) makeXlsx(rows, p.string());
    return p.string();
}

// The sheet's part in the benchmark workbooks.
const char* const kSheetPart = "xl/worksheets/sheet1.xml";

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The sheet read into a table with its part held whole (inflated by
// libdeflate before the scan begins), so that the scan's own time is the
// read's less the inflating's.
wb::WorksheetTable readHeldWhole(const std::string& path) {
    wb::xlsx::Limits limits;
    limits.maxWholePartBytes = std::uint64_t{1} << 40;
    wb::TableBuilder builder(path);
    wb::xlsx::readSheet(wb::WorkbookFile(path), "Data", builder, limits);
    return builder.finish();
}

// The floor and the reads alternately, `reps` times each, in this one
// process: on a shared machine they then see the same load, and the ratio of
// their medians says more than any time alone. Prints the floor (zlib through
// a 256 KiB window), libdeflate inflating the part whole, the read as the
// program reads and its ratio to the
// floor, and the scan's speed: the XML's bytes over the time a read with the
// part held whole takes beyond libdeflate's inflating.
int sideBySide(int reps) {
    if (const int core = vb::keepToOneCore(); core >= 0) std::printf("all on processor core %d\n", core);
    std::printf("%9s %10s %14s %10s %11s %14s %10s\n", "rows", "floor ms", "libdeflate ms", "read ms", "read/floor",
                "held whole ms", "scan GB/s");
    for (const std::size_t rows : {std::size_t{100000}, std::size_t{1000000}}) {
        const std::string path = workbookFor(rows);
        std::vector<double> floorMs, wholeMs, readMs, heldMs;
        std::size_t xmlBytes = 0;
        for (int i = 0; i < reps; ++i) {
            auto t = std::chrono::steady_clock::now();
            xmlBytes = vb::inflateStreamed(path, kSheetPart);
            floorMs.push_back(msSince(t));
            t = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(vb::inflateWhole(path, kSheetPart));
            wholeMs.push_back(msSince(t));
            t = std::chrono::steady_clock::now();
            const wb::WorksheetTable table = wb::readSheet(path, "Data");
            readMs.push_back(msSince(t));
            t = std::chrono::steady_clock::now();
            const wb::WorksheetTable held = readHeldWhole(path);
            heldMs.push_back(msSince(t));
            if (table.rowCount != rows || held.rowCount != rows) return 1;
        }
        const double f = median(floorMs), w = median(wholeMs), r = median(readMs), h = median(heldMs);
        // The scan's speed is what the read held whole takes beyond inflating;
        // where fresh memory makes inflating whole dearer than the whole read
        // (a million rows: 200 MB), there is no such figure.
        char scan[32] = "-";
        if (h > w) std::snprintf(scan, sizeof scan, "%.2f", static_cast<double>(xmlBytes) / ((h - w) * 1e6));
        std::printf("%9zu %10.1f %14.1f %10.1f %11.2f %14.1f %10s\n", rows, f, w, r, r / f, h, scan);
        std::fflush(stdout);
    }
    return 0;
}

void BM_ListSheets(benchmark::State& state) {
    const std::string path = workbookFor(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(wb::listSheets(path));
}

void BM_ReadSheet(benchmark::State& state) {
    const std::string path = workbookFor(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        wb::WorksheetTable t = wb::readSheet(path, "Data");
        if (t.rowCount != static_cast<std::size_t>(state.range(0))) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(t);
    }
}

// The floor: zlib inflating the sheet's XML through a 256 KiB window.
void BM_InflateOnly(benchmark::State& state) {
    const std::string path = workbookFor(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = vb::inflateStreamed(path, kSheetPart));
    state.counters["xml_MB"] = static_cast<double>(bytes) / 1e6;
}

// libdeflate inflating it whole into one buffer.
void BM_InflateWhole(benchmark::State& state) {
    const std::string path = workbookFor(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(vb::inflateWhole(path, kSheetPart));
}

// Reads the sheet in a fresh process (this program with --peak-memory) and
// reports that process's peak resident size against the table's size.
void BM_PeakMemory(benchmark::State& state) {
    const std::string path = workbookFor(static_cast<std::size_t>(state.range(0)));
    double peakMB = 0, tableMB = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) state.SkipWithError("pipe");
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            execl(VELORIN_WORKBOOK_BENCH, "workbook_bench", "--peak-memory", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[64] = {};
        const ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        int status = 0;
        rusage ru{};
        wait4(pid, &status, 0, &ru);
        if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("child failed");
        tableMB = std::atof(buf) / 1e6;
        peakMB = static_cast<double>(ru.ru_maxrss) / 1024.0 * 1.048576;
    }
    state.counters["peak_MB"] = peakMB;
    state.counters["table_MB"] = tableMB;
    state.counters["peak_over_table"] = tableMB > 0 ? peakMB / tableMB : 0;
}

BENCHMARK(BM_ListSheets)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateOnly)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateWhole)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSheet)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) {
        const wb::WorksheetTable t = wb::readSheet(argv[2], "Data");
        std::printf("%zu\n", t.memoryBytes());
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--side-by-side") == 0) return sideBySide(argc >= 3 ? std::atoi(argv[2]) : 9);
    if (argc == 4 && (std::strcmp(argv[1], "--make-xlsx") == 0 || std::strcmp(argv[1], "--make-xlsx-inline") == 0)) {
        makeXlsx(static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10)), argv[3],
                 std::strcmp(argv[1], "--make-xlsx-inline") == 0);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
