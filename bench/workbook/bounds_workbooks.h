// The workbooks bounds_bench measures: small or ordinary files that were
// once costly out of all proportion to what they hold. Each function makes
// its workbook once in the benchmark cache folder and returns its path.
#pragma once

#include <cstdint>
#include <string>

namespace velorin::bench {

// Every cell a different shared string, the header row included.
std::string distinctStrings(std::uint32_t rows, std::uint32_t cols);
// 2^24 one-letter shared strings; each of 32 columns names one near the end.
std::string highIndexes();
// A cell with `depth` elements nested inside it.
std::string nested(std::uint32_t depth);
// A header row of 16,384 cells all holding 1, and one data row.
std::string repeatedHeaders();
// A series and three numbers over `rows` data rows, written top-down or bottom-up.
std::string seriesRows(std::uint32_t rows, bool bottomUp);
// A full-height .xls sheet of 65,536 rows by 256 numbers (a bare BIFF8 stream).
std::string fullXls(bool bottomUp);
// Ninety header cells and one cell in the sheet's last row.
std::string sparse();
// 1 GiB unpacked: empty shared strings, one long shared string, one long cell value.
enum class Gib { EmptyItems, LongItem, LongValue };
std::string gibibyte(Gib kind);
// A bare BIFF stream whose BOF is followed by 1 GiB of zeros (a sparse file).
std::string bareZeros();
// One 1 MB shared string in 1,500 cells.
std::string longStringCells();
// 20,000 sheets of one cell each.
inline constexpr std::uint32_t kManySheets = 20000;
std::string manySheetsXlsx();
std::string manySheetsXls();

// An .ods whose one cell, a text of a million blanks (<text:s text:c="1000000"/>),
// repeats over `cols` columns, in the header row and in one data row.
std::string odsBlankColumns(std::uint32_t cols);
// An .xlsx of `cols` columns, each cell the same inline text of 1 MB, in the
// header row and one data row.
std::string xlsxInlineColumns(std::uint32_t cols);
// .ods files under 1 KB whose repeats fill millions of places.
enum class OdsRepeat { Numbers, Texts, Rows, LongTexts };
std::string odsRepeats(OdsRepeat kind);

}  // namespace velorin::bench
