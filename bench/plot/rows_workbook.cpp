#include "bench/plot/rows_workbook.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace velorin::bench {

std::string rowsWorkbook(std::size_t rows) {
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

}  // namespace velorin::bench
