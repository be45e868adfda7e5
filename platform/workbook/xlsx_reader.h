// The .xlsx/.xlsm reader: the package's relationships lead from the root to
// the workbook part, its sheet list and shared strings, and to each
// worksheet part, which is streamed cell by cell into a CellSink. Its bounds
// are explicit (tests use small ones).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/workbook/cell_sink.h"
#include "platform/workbook/workbook_file.h"
#include "platform/workbook/workbook_reader.h"
#include "platform/workbook/zip_package.h"

namespace velorin::workbook::xlsx {

// Bounds on what one workbook may make the reader do.
struct Limits {
    // The most bytes one part may unpack to (see package::kDefaultMaxPartBytes).
    std::uint64_t maxPartBytes = package::kDefaultMaxPartBytes;
    // The most text the shared-string table may hold in memory.
    std::uint64_t maxSharedTextBytes = std::uint64_t{512} << 20;
};

// How a worksheet's cells are parsed: by a fast scanner for the plain markup of
// <sheetData>, with expat as its fallback, or by expat alone (tests compare them).
enum class SheetParser { Fast, ExpatOnly };

// Both throw WorkbookError with a message that starts with the file's name.
std::vector<SheetInfo> listSheets(const WorkbookFile& file, const Limits& limits);
void readSheet(const WorkbookFile& file, const std::string& sheetName, CellSink& sink, const Limits& limits,
               SheetParser parser = SheetParser::Fast);

// The same with the default bounds: the entries of the formats table.
std::vector<SheetInfo> listSheets(const WorkbookFile& file);
void readSheet(const WorkbookFile& file, const std::string& sheetName, CellSink& sink);

}  // namespace velorin::workbook::xlsx
