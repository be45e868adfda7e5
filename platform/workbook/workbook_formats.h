// The formats the workbook reader knows, each with how its files are told
// apart and its reader, and the front door below the table: the cells of one
// sheet as the file's reader walks them (for the dump tool and for checks
// against other readers).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/cell_sink.h"
#include "platform/workbook/workbook_file.h"
#include "platform/workbook/workbook_reader.h"

namespace velorin::workbook {

enum class WorkbookFormat { Xlsx, Xls };

// One format: how a file of it begins, and its reader's two operations. A
// reader is handed the file opened once by the front door; it throws
// WorkbookError with a message that starts with the file's name.
struct FormatReader {
    WorkbookFormat format;
    std::string_view name;  // as the dump tool shows it: "xlsx"
    // True when the file's first bytes (WorkbookFile::head) are this format's.
    bool (*recognises)(std::span<const std::uint8_t> head);
    std::vector<SheetInfo> (*listSheets)(const WorkbookFile& file);
    void (*readSheet)(const WorkbookFile& file, const std::string& sheetName, CellSink& sink);
};

// The reader of the file's format, told by its first bytes, never by its
// name; throws WorkbookError when no format knows them.
const FormatReader& formatOf(const WorkbookFile& file);

// Opens the file and tells its format; throws WorkbookError for a missing,
// unreadable or foreign file.
WorkbookFormat detectFormat(const std::string& path);

// Walks the cells of one sheet into `sink` with the reader of the file's format.
void readSheetCells(const std::string& path, const std::string& sheetName, CellSink& sink);

}  // namespace velorin::workbook
