// xls_bench [benchmark options]
//
// Reading a full-height .xls: 65,535 data rows (the most an Excel 97-2003
// sheet holds below its header) of a text series and three numbers, written
// once by Debian's python3-xlwt into $VELORIN_BENCH_CACHE or /tmp/velorin-bench.
// Measures listing the sheets and reading the sheet into a worksheet table.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/workbook/workbook_reader.h"

namespace fs = std::filesystem;
namespace wb = velorin::workbook;

namespace {

constexpr int kRows = 65535;

// Empty when the workbook can't be made (python3-xlwt missing).
std::string workbook() {
    const char* env = std::getenv("VELORIN_BENCH_CACHE");
    const fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path() / "velorin-bench";
    fs::create_directories(dir);
    const fs::path p = dir / ("rows-" + std::to_string(kRows) + ".xls");
    if (fs::exists(p)) return p.string();
    const std::string script =
        "import sys, xlwt\n"
        "wb = xlwt.Workbook(); ws = wb.add_sheet('Data')\n"
        "names = ['Arkose', 'Quartz arenite', 'Litharenite', 'Subarkose', 'Sublitharenite', 'Greywacke', 'Feldspathic "
        "litharenite']\n"
        "for c, h in enumerate(['Series', 'Q', 'F', 'L']): ws.write(0, c, h)\n"
        "for i in range(" +
        std::to_string(kRows) +
        "):\n"
        "    q = (i * 37 % 600) / 997.0; f = (i * 53 % 390) / 997.0\n"
        "    ws.write(i + 1, 0, names[(i // 3) % 7]); ws.write(i + 1, 1, q); ws.write(i + 1, 2, f); ws.write(i + 1, 3, "
        "1 - q - f)\n"
        "wb.save(sys.argv[1])\n";
    const fs::path py = dir / "make_xls.py";
    {
        std::FILE* f = std::fopen(py.c_str(), "w");
        if (!f) return {};
        std::fputs(script.c_str(), f);
        std::fclose(f);
    }
    const std::string cmd = "/usr/bin/python3 '" + py.string() + "' '" + p.string() + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    return p.string();
}

void BM_XlsListSheets(benchmark::State& state) {
    const std::string path = workbook();
    if (path.empty()) return state.SkipWithError("python3-xlwt is needed to make the workbook");
    for (auto _ : state) benchmark::DoNotOptimize(wb::listSheets(path));
}

void BM_XlsReadSheet(benchmark::State& state) {
    const std::string path = workbook();
    if (path.empty()) return state.SkipWithError("python3-xlwt is needed to make the workbook");
    for (auto _ : state) {
        const wb::WorksheetTable t = wb::readSheet(path, "Data");
        if (t.rowCount != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(t.rowCount);
    }
}

BENCHMARK(BM_XlsListSheets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsReadSheet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
