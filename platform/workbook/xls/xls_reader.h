// The .xls reader: BIFF8 (Excel 97-2003) and BIFF5 (Excel 5.0/95) workbooks,
// in a compound file or as a bare BIFF stream. Both operations throw
// WorkbookError with a message that starts with the file's name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/workbook/base/cell_sink.h"
#include "platform/workbook/base/opened_workbook.h"
#include "platform/workbook/base/sheet_info.h"
#include "platform/workbook/base/workbook_file.h"

namespace velorin::workbook::xls {

// The entry of the formats table: the workbook stream loaded once.
std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file);
std::vector<SheetInfo> listSheets(const WorkbookFile& file);
void readSheet(const WorkbookFile& file, const std::string& sheetName, CellSink& sink);

}  // namespace velorin::workbook::xls
