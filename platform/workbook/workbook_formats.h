// The formats the workbook reader knows, each with how its files are told
// apart and its reader (each format's folder gives both; only the table
// names them), and the front door over the table: a workbook opened once for
// several reads.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/base/cell_sink.h"
#include "platform/workbook/base/opened_workbook.h"
#include "platform/workbook/base/workbook_file.h"
#include "platform/workbook/workbook_reader.h"

namespace velorin::workbook {

enum class WorkbookFormat { Xlsx, Xls, Ods, FlatOds, DelimitedText };

// One format: how its files are told, and its reader. A reader is handed
// the file opened once by the front door; it throws WorkbookError with a
// message that starts with the file's name.
struct FormatReader {
    WorkbookFormat format;
    std::string_view name;  // as the dump tool shows it: "xlsx"
    // True when the file is this format's: by its first bytes
    // (WorkbookFile::head) or more of its content, for delimited text by its name.
    bool (*recognises)(const WorkbookFile& file);
    // The workbook opened for reading, its worksheets listed.
    std::unique_ptr<OpenedWorkbook> (*open)(const WorkbookFile& file);
};

// The reader of the file's format, told by its content, and by its name only
// when the content is no format's (delimited text); throws WorkbookError
// when no format knows the file.
const FormatReader& formatOf(const WorkbookFile& file);

// A workbook opened once: its format told and its worksheets listed when it
// is made, any of them read afterwards from what is open. Every failure is a
// WorkbookError whose message starts with the file's name.
class Workbook {
public:
    explicit Workbook(const std::string& path);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    WorkbookFormat format() const { return reader_->format; }
    std::string_view formatName() const { return reader_->name; }
    const std::vector<SheetInfo>& sheets() const { return book_->sheets(); }
    // Walks the cells of worksheet `index` of sheets() into `sink`.
    void readSheet(std::size_t index, CellSink& sink);
    // The same for the first worksheet called `name` (exact match).
    void readSheet(const std::string& name, CellSink& sink);

private:
    std::string path_;
    std::unique_ptr<WorkbookFile> file_;
    const FormatReader* reader_ = nullptr;
    std::unique_ptr<OpenedWorkbook> book_;
};

}  // namespace velorin::workbook
