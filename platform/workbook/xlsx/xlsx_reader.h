// The .xlsx/.xlsm reader: the package's relationships lead from the root to
// the workbook part, its sheet list and shared strings, and to each
// worksheet part, which is streamed cell by cell into a CellSink. Its bounds
// are explicit (tests use small ones).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/workbook/base/cell_sink.h"
#include "platform/workbook/base/limits.h"
#include "platform/workbook/base/opened_workbook.h"
#include "platform/workbook/base/sheet_info.h"
#include "platform/workbook/base/workbook_file.h"
#include "platform/workbook/package/zip_package.h"

namespace velorin::workbook::xlsx {

// Bounds on what one workbook may make the reader do. Each is checked as the
// bytes come, before the memory they would take is taken.
struct Limits {
    // The most bytes one part may unpack to (see package::kDefaultMaxPartBytes).
    std::uint64_t maxPartBytes = package::kDefaultMaxPartBytes;
    // Parts up to this size are inflated whole by libdeflate, larger ones
    // streamed (see package::kMaxWholePartBytes).
    std::uint64_t maxWholePartBytes = package::kMaxWholePartBytes;
    // The most text the shared-string table may hold in memory.
    std::uint64_t maxSharedTextBytes = std::uint64_t{512} << 20;
    // The most strings in the shared-string table: each costs an offset even
    // when it is empty. A sheet of a million rows by sixteen columns of
    // different texts has as many.
    std::uint64_t maxSharedStrings = std::uint64_t{1} << 24;
    // The most bytes of one text, a shared string or a cell's own value.
    std::uint64_t maxTextBytes = kMaxCellTextBytes;
};

// How a worksheet's cells are parsed: by a fast scanner for the plain markup of
// <sheetData>, with expat as its fallback, or by expat alone (tests compare them).
enum class SheetParser { Fast, ExpatOnly };

// True when the file's first bytes start a zip package (an .ods, also a zip,
// is told before by its mimetype entry).
bool recognises(const WorkbookFile& file);

// The workbook opened, its worksheets listed. Throws WorkbookError with a
// message that starts with the file's name.
std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file, const Limits& limits,
                                     SheetParser parser = SheetParser::Fast);
// The same with the default bounds: the entry of the formats table.
std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file);

}  // namespace velorin::workbook::xlsx
