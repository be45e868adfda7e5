// Below the table: which format a file is, and its cells as a reader walks
// them (for the dump tool and for checks against other readers).
#pragma once

#include <string>

#include "platform/workbook/cell_sink.h"

namespace velorin::workbook {

enum class WorkbookFormat { Xlsx, Xls };

// Tells the format by the file's first bytes; throws WorkbookError for a
// missing, unreadable, encrypted or foreign file.
WorkbookFormat detectFormat(const std::string& path);

// Walks the cells of one sheet into `sink` with the reader of the file's format.
void readSheetCells(const std::string& path, const std::string& sheetName, CellSink& sink);

}  // namespace velorin::workbook
