#include "bench/plot/rows_workbook.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace velorin::bench {

std::string rowsWorkbook(std::size_t rows, bool inlineTexts) {
    const char* env = std::getenv("VELORIN_BENCH_CACHE");
    const fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path() / "velorin-bench";
    fs::create_directories(dir);
    const fs::path p = dir / ((inlineTexts ? "inline-rows-" : "rows-") + std::to_string(rows) + ".xlsx");
    if (!fs::exists(p)) {
        const std::string cmd =
            std::string(VELORIN_WORKBOOK_BENCH) + (inlineTexts ? " --make-xlsx-inline " : " --make-xlsx ") + std::to_string(rows) + " '" + p.string() + "'";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "could not make %s\n", p.c_str());
            std::exit(1);
        }
    }
    return p.string();
}

}  // namespace velorin::bench
