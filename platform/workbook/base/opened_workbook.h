// A workbook file opened once and read as often as needed: its worksheets
// are listed when it is opened, and any of them is then read into a CellSink
// without opening or parsing the file again (what was read for one sheet,
// such as the shared strings, serves the next). Each format's reader makes one.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/workbook/base/cell_sink.h"
#include "platform/workbook/base/sheet_info.h"

namespace velorin::workbook {

class OpenedWorkbook {
public:
    virtual ~OpenedWorkbook() = default;
    // The worksheets, hidden ones included, in workbook order.
    const std::vector<SheetInfo>& sheets() const { return sheets_; }
    // Walks the cells of worksheet `index` of sheets() into `sink`. Throws
    // WorkbookError with a message that starts with the file's name.
    virtual void readSheet(std::size_t index, CellSink& sink) = 0;

protected:
    std::vector<SheetInfo> sheets_;
};

}  // namespace velorin::workbook
