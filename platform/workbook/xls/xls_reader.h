// The .xls reader: BIFF8 (Excel 97-2003) and BIFF5 (Excel 5.0/95) workbooks,
// in a compound file or as a bare BIFF stream. Throws WorkbookError with a
// message that starts with the file's name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/workbook/base/cell_sink.h"
#include "platform/workbook/base/opened_workbook.h"
#include "platform/workbook/base/sheet_info.h"
#include "platform/workbook/base/workbook_file.h"

namespace velorin::workbook::xls {

// The entries of the formats table. True when the file's first bytes start a
// compound file or a bare BIFF stream.
bool recognises(const WorkbookFile& file);
// The workbook stream loaded once, its worksheets listed.
std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file);

}  // namespace velorin::workbook::xls
