// The front door: each operation opens the file once, tells its format from
// the bytes read and hands the open file to that format's reader.
#include "platform/workbook/workbook_reader.h"

#include <exception>
#include <new>

#include "platform/workbook/table_builder.h"
#include "platform/workbook/workbook_file.h"
#include "platform/workbook/workbook_formats.h"

namespace velorin::workbook {

namespace {

// Runs `f`, turning any other failure into a WorkbookError naming the file.
template <class F>
auto guarded(const std::string& path, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const WorkbookError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw WorkbookError(displayName(path) + ": not enough memory to read the workbook");
    } catch (const std::exception& e) {
        throw WorkbookError(displayName(path) + ": the workbook cannot be read (" + e.what() + ")");
    }
}

}  // namespace

WorkbookFormat detectFormat(const std::string& path) {
    return guarded(path, [&] {
        const WorkbookFile file(path);
        return formatOf(file).format;
    });
}

void readSheetCells(const std::string& path, const std::string& sheetName, CellSink& sink) {
    guarded(path, [&] {
        const WorkbookFile file(path);
        formatOf(file).readSheet(file, sheetName, sink);
    });
}

std::vector<SheetInfo> listSheets(const std::string& path) {
    return guarded(path, [&] {
        const WorkbookFile file(path);
        return formatOf(file).listSheets(file);
    });
}

WorksheetTable readSheet(const std::string& path, const std::string& sheetName) {
    return guarded(path, [&] {
        TableBuilder builder(displayName(path));
        readSheetCells(path, sheetName, builder);
        return builder.finish();
    });
}

}  // namespace velorin::workbook
