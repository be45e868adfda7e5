// The .xlsx reader's entry points: a package opened once, its workbook part
// read when it is opened, its shared strings on the first sheet read.
#include "platform/workbook/xlsx/xlsx_reader.h"

#include "platform/workbook/base/workbook_error.h"
#include "platform/workbook/xlsx/xlsx_shared_strings.h"
#include "platform/workbook/xlsx/xlsx_sheet.h"
#include "platform/workbook/xlsx/xlsx_workbook.h"

namespace velorin::workbook::xlsx {

namespace {

class OpenedXlsx final : public OpenedWorkbook {
public:
    OpenedXlsx(const WorkbookFile& file, const Limits& limits, SheetParser parser)
        : limits_(limits),
          parser_(parser),
          pkg_(file, limits.maxPartBytes, limits.maxWholePartBytes),
          info_(readWorkbookInfo(pkg_)) {
        sheets_.reserve(info_.sheets.size());
        for (const auto& s : info_.sheets) sheets_.push_back(s.info);
    }

    void readSheet(std::size_t index, CellSink& sink) override {
        if (!sst_) {
            const SharedStrings::Bounds bounds{limits_.maxSharedTextBytes, limits_.maxSharedStrings,
                                               limits_.maxTextBytes};
            auto sst = std::make_unique<SharedStrings>(pkg_.display(), info_.sharedStringsPart, bounds);
            if (!info_.sharedStringsPart.empty()) xml::parsePart(pkg_, info_.sharedStringsPart, *sst);
            sst->finish();
            sst_ = std::move(sst);
        }
        readSheetPart(pkg_, info_.sheets.at(index).part, *sst_, info_.date1904, limits_.maxTextBytes, sink, parser_);
    }

private:
    Limits limits_;
    SheetParser parser_;
    package::ZipPackage pkg_;
    WorkbookInfo info_;
    std::unique_ptr<SharedStrings> sst_;  // read on the first sheet read
};

}  // namespace

std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file, const Limits& limits, SheetParser parser) {
    return std::make_unique<OpenedXlsx>(file, limits, parser);
}

bool recognises(const WorkbookFile& file) { return package::looksLikeZip(file.head()); }

std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file) { return open(file, Limits{}); }

}  // namespace velorin::workbook::xlsx
