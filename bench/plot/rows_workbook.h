// The reader benchmark's workbooks of ROWS data rows (a text series and three
// numbers Q, F, L), made once by `workbook_bench --make-xlsx` (shared strings,
// as spreadsheet programs write them) or `--make-xlsx-inline` (inline texts and
// numbers marked t="n", as many Python and web exporters write them) into
// $VELORIN_BENCH_CACHE or /tmp/velorin-bench.
#pragma once

#include <cstddef>
#include <string>

namespace velorin::bench {

// The path of the workbook of `rows` rows, its texts inline when
// `inlineTexts`, made first when it is missing; exits the process when it
// cannot be made.
std::string rowsWorkbook(std::size_t rows, bool inlineTexts = false);

}  // namespace velorin::bench
