// The reader benchmark's workbooks of ROWS data rows (a text series and three
// numbers Q, F, L), made once by `workbook_bench --make-xlsx` into
// $VELORIN_BENCH_CACHE or /tmp/velorin-bench.
#pragma once

#include <cstddef>
#include <string>

namespace velorin::bench {

// The path of the workbook of `rows` rows, made first when it is missing;
// exits the process when it cannot be made.
std::string rowsWorkbook(std::size_t rows);

}  // namespace velorin::bench
