// The two format readers behind workbook_reader.h. Each lists the worksheets of
// its format and walks one sheet's cells into a CellSink. Both throw
// WorkbookError with a message that starts with the file's name.
#pragma once

#include <string>
#include <vector>

#include "platform/workbook/cell_sink.h"
#include "platform/workbook/workbook_reader.h"

namespace velorin::workbook {

namespace xlsx {
std::vector<SheetInfo> listSheets(const std::string& path);
void readSheet(const std::string& path, const std::string& sheetName, CellSink& sink);
}  // namespace xlsx

namespace xls {
std::vector<SheetInfo> listSheets(const std::string& path);
void readSheet(const std::string& path, const std::string& sheetName, CellSink& sink);
}  // namespace xls

// The file's name as error messages show it (its last path component).
std::string displayName(const std::string& path);

}  // namespace velorin::workbook
