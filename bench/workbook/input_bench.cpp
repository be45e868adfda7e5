// input_bench [benchmark options]
//
// The OpenDocument and delimited-text readers on generated files of 100,000
// data rows (a text series and three numbers Q, F, L, as in workbook_bench),
// made once into the benchmark cache folder:
// - an .ods written as LibreOffice writes one (value types and the value in
//   each cell, its text in a paragraph, the repeated empty rows and columns
//   at the end), with a second small sheet; measured: listing the sheets,
//   inflating content.xml alone (the floor), reading "Data" from the opened
//   workbook into a table (and, to tell the reader's part, walking its cells
//   only), and the whole readSheet(path, "Data") (open, list, read);
// - a .csv of about 3 MB with numbers to four decimals, read whole.
// The bars: reading the .ods sheet in at most twice the time of inflating
// its content.xml; the .csv in under 40 ms.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/workbook/bench_files.h"
#include "platform/workbook/table/table_builder.h"
#include "platform/workbook/workbook_formats.h"
#include "platform/workbook/workbook_reader.h"

namespace wb = velorin::workbook;
namespace vb = velorin::bench;

namespace {

constexpr std::size_t kRows = 100000;
const char* const kSeries[] = {"Arkose",    "Quartz arenite",         "Litharenite", "Subarkose", "Sublitharenite",
                               "Greywacke", "Feldspathic litharenite"};

struct Row {
    const char* series;
    double q, f, l;
};

Row rowAt(std::size_t i) {
    const double q = static_cast<double>((i * 37) % 600) / 997.0;
    const double f = static_cast<double>((i * 53) % 390) / 997.0;
    return {kSeries[(i / 3) % 7], q, f, 1.0 - q - f};
}

std::string shortest(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void floatCell(std::FILE* f, double v) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.9g", v);
    std::fprintf(f,
                 "<table:table-cell office:value-type=\"float\" office:value=\"%s\" calcext:value-type=\"float\">"
                 "<text:p>%s</text:p></table:table-cell>",
                 shortest(v).c_str(), shown);
}

void stringCell(std::FILE* f, const char* s) {
    std::fprintf(f,
                 "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>%s</text:p>"
                 "</table:table-cell>",
                 s);
}

void writeContent(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fputs(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
        "office:version=\"1.3\"><office:automatic-styles><style:style style:name=\"ta1\" style:family=\"table\">"
        "<style:table-properties table:display=\"true\"/></style:style></office:automatic-styles>"
        "<office:body><office:spreadsheet><table:table table:name=\"Data\" table:style-name=\"ta1\">"
        "<table:table-column table:number-columns-repeated=\"4\"/><table:table-row>",
        f);
    for (const char* h : {"Series", "Q", "F", "L"}) stringCell(f, h);
    std::fputs("</table:table-row>", f);
    for (std::size_t i = 0; i < kRows; ++i) {
        const Row r = rowAt(i);
        std::fputs("<table:table-row table:style-name=\"ro1\">", f);
        stringCell(f, r.series);
        floatCell(f, r.q);
        floatCell(f, r.f);
        floatCell(f, r.l);
        std::fputs("</table:table-row>", f);
    }
    std::fprintf(f,
                 "<table:table-row table:number-rows-repeated=\"%zu\"><table:table-cell "
                 "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>"
                 "<table:table table:name=\"Notes\"><table:table-row>",
                 static_cast<std::size_t>(1048576 - kRows - 1));
    stringCell(f, "Generated for the reader benchmark");
    std::fputs("</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>", f);
    std::fclose(f);
}

void addPart(zip_t* z, const char* name, const std::string& text, bool store) {
    void* copy = std::malloc(text.size() + 1);
    std::memcpy(copy, text.data(), text.size());
    zip_source_t* src = zip_source_buffer(z, copy, text.size(), 1);
    const zip_int64_t at = src ? zip_file_add(z, name, src, ZIP_FL_OVERWRITE) : -1;
    if (at < 0) throw std::runtime_error("zip add failed");
    if (store) zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
}

void makeOds(const std::string& path) {
    const std::string content = path + ".content.xml";
    writeContent(content);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("cannot create " + path);
    addPart(z, "mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
    addPart(z, "META-INF/manifest.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
            "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
            "<manifest:file-entry manifest:full-path=\"/\" "
            "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
            "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
            "</manifest:manifest>",
            false);
    zip_source_t* src = zip_source_file(z, content.c_str(), 0, -1);
    if (!src || zip_file_add(z, "content.xml", src, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip add failed");
    if (zip_close(z) < 0) throw std::runtime_error("cannot write " + path);
    std::remove(content.c_str());
}

void makeCsv(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fputs("Series,Q,F,L\r\n", f);
    for (std::size_t i = 0; i < kRows; ++i) {
        const Row r = rowAt(i);
        std::fprintf(f, "%s,%.4f,%.4f,%.4f\r\n", r.series, r.q, r.f, r.l);
    }
    std::fclose(f);
}

std::string odsFile() { return vb::cached("input-rows-100000.ods", makeOds); }
std::string csvFile() { return vb::cached("input-rows-100000.csv", makeCsv); }

std::size_t inflateContent(const std::string& path) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    zip_file_t* f = zip_fopen(z, "content.xml", 0);
    static std::vector<char> buf(128 * 1024);
    std::size_t total = 0;
    for (zip_int64_t n; (n = zip_fread(f, buf.data(), buf.size())) > 0;) total += static_cast<std::size_t>(n);
    zip_fclose(f);
    zip_discard(z);
    return total;
}

void checkRows(benchmark::State& state, const wb::WorksheetTable& t) {
    if (t.rowCount != kRows || t.columns.size() != 4) state.SkipWithError("wrong table");
}

void BM_OdsInflateContentOnly(benchmark::State& state) {
    const std::string path = odsFile();
    std::size_t bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = inflateContent(path));
    state.counters["xml_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_OdsListSheets(benchmark::State& state) {
    const std::string path = odsFile();
    for (auto _ : state) benchmark::DoNotOptimize(wb::listSheets(path));
}

// Reading the sheet from a workbook opened (and listed) once.
void BM_OdsReadOpenedSheet(benchmark::State& state) {
    const std::string path = odsFile();
    wb::Workbook book(path);
    for (auto _ : state) {
        wb::TableBuilder builder(path);
        book.readSheet("Data", builder);
        const wb::WorksheetTable t = builder.finish();
        checkRows(state, t);
    }
}

// The reader's own part of that: the cells walked into a sink that only counts them.
struct CountingSink : wb::CellSink {
    std::size_t n = 0;
    void cell(const wb::RawCell&) override { ++n; }
};
void BM_OdsWalkOpenedSheet(benchmark::State& state) {
    const std::string path = odsFile();
    wb::Workbook book(path);
    for (auto _ : state) {
        CountingSink s;
        book.readSheet("Data", s);
        benchmark::DoNotOptimize(s.n);
    }
}

// What a sheet pick costs: open, list, read.
void BM_OdsReadSheet(benchmark::State& state) {
    const std::string path = odsFile();
    for (auto _ : state) checkRows(state, wb::readSheet(path, "Data"));
}

void BM_CsvReadSheet(benchmark::State& state) {
    const std::string path = csvFile();
    for (auto _ : state) checkRows(state, wb::readSheet(path, "input-rows-100000"));
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

BENCHMARK(BM_OdsInflateContentOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OdsListSheets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OdsReadOpenedSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OdsWalkOpenedSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OdsReadSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvReadSheet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
