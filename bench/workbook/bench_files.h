// Writers of the workbooks the reader's benchmarks measure: .xlsx packages
// whose parts are strings or files (large parts are written to a file first
// and zipped from there), bare BIFF8 streams and small compound files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace velorin::bench {

// The folder the benchmark workbooks are made in, once:
// $VELORIN_BENCH_CACHE or /tmp/velorin-bench.
std::string cacheDir();

// Makes `name` in the cache folder with `make` unless it is there already;
// returns its path. `make` writes to the path it is given.
std::string cached(const std::string& name, const std::function<void(const std::string&)>& make);

// An .xlsx package: worksheets (each a part written by a function), an
// optional shared-string part, and every part it needs besides.
class XlsxWriter {
public:
    using PartBody = std::function<void(std::FILE*)>;
    void addSheet(const std::string& name, PartBody body);
    void setSharedStrings(PartBody body);
    // Replaces the workbook part's body between <workbook ...> and </workbook>.
    void setWorkbookBody(PartBody body);
    void write(const std::string& path) const;

private:
    std::vector<std::pair<std::string, PartBody>> sheets_;
    PartBody sst_, workbookBody_;
};

// The start and end of a worksheet part around its <sheetData> content.
void sheetStart(std::FILE* f);
void sheetEnd(std::FILE* f);

// BIFF8 records, little-endian.
std::string biffRecord(std::uint16_t type, const std::string& data);
std::string biffBof(std::uint16_t kind);  // 0x0005 globals, 0x0010 worksheet
std::string le16(std::uint16_t v);
std::string le32(std::uint32_t v);

// A BIFF8 workbook stream: globals with one BOUNDSHEET per sheet (offsets
// filled in), then each sheet's substream as given (BOF ... EOF included).
std::string biffWorkbook(const std::vector<std::pair<std::string, std::string>>& sheets);

// A version-3 compound file holding `stream` as its "Workbook" stream. The
// stream must fit the 109 FAT sectors the header lists (about 6.8 MB).
std::string compoundFile(const std::string& stream);

// An .ods package whose one table holds `tableBody` (rows and cells as XML).
void writeOds(const std::string& path, const std::string& tableBody);

void writeFile(const std::string& path, const std::string& bytes);

}  // namespace velorin::bench
