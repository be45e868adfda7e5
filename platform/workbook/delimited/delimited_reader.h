// The delimited-text reader (.csv, .tsv, .txt): told by the file's name once
// its content is no other format's; one sheet, named after the file without
// its extension.
#pragma once

#include <memory>
#include <string>

#include "platform/workbook/base/opened_workbook.h"
#include "platform/workbook/base/workbook_file.h"
#include "platform/workbook/delimited/delimited_text.h"

namespace velorin::workbook::delimited {

// True when the file's name ends in .csv, .tsv or .txt (in any case).
bool hasTextExtension(const WorkbookFile& file);
// The sheet's name: the file's name without its extension ("data.csv" -> "data").
std::string sheetNameOf(const std::string& fileName);

// Throws WorkbookError, naming the file, for a file that is binary by its
// first bytes; a sheet read throws for what the whole text holds.
std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file, const Limits& limits);
// The same with the default bounds: the entry of the formats table.
std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file);

}  // namespace velorin::workbook::delimited
