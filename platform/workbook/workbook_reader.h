// The workbook reader: list a workbook's worksheets, read one into a table.
// The format (.xlsx/.xlsm, .xls, .ods/.fods, or delimited text) is told by the
// file's content, by the table of formats (workbook_formats.h); only a file
// whose content is no workbook's is taken as delimited text by its name.
#pragma once

#include <string>
#include <vector>

#include "platform/workbook/base/sheet_info.h"
#include "platform/workbook/base/workbook_error.h"
#include "platform/workbook/table/worksheet_table.h"

namespace velorin::workbook {

// The workbook's worksheets in workbook order, hidden ones included, chart
// sheets and other kinds left out.
std::vector<SheetInfo> listSheets(const std::string& path);

// Reads the worksheet called `sheetName` (exact match) into a table.
WorksheetTable readSheet(const std::string& path, const std::string& sheetName);

}  // namespace velorin::workbook
