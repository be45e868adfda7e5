/*
 * Turns a worksheet's XML events into calls on SheetCells, which works out the cells and passes
 * them to the sink. Nothing but the dimension hint is acted on until sheetData opens; from then on
 * capture_ points at the string that should receive character data, or is null when text is to be
 * dropped. The entry point at the end runs the fast scanner first if asked, then falls back to
 * expat over the whole part.
 */
#include "platform/workbook/xlsx/xlsx_sheet.h"

#include <cstring>

#include "platform/workbook/base/workbook_error.h"
#include "platform/workbook/xlsx/xlsx_reader.h"
#include "platform/workbook/xlsx/xlsx_sheet_scanner.h"

namespace velorin::workbook::xlsx {

using xml::attribute;

namespace {}  // namespace

void SheetHandler::start(std::string_view name, const char** atts) {
    if (!inData_) {
        if (name == "sheetData") {
            inData_ = true;
            // Set only here, so the scanner can take over just at the content of sheetData; on the
            // expat-only pass it stays false and every cell comes through this handler.
            handOff = handOffData_;
        } else if (name == "dimension") {
            dimension(atts);
        }
        return;
    }
    // Elements without a case leave capture_ as it is, so formula text in an f beside the v is
    // dropped.
    switch (name.size()) {
    case 1:
        if (name[0] == 'c')
            startCell(atts);
        else if (name[0] == 'v' && inCell_)
            capture_ = &cells_.startValue();
        else if (name[0] == 't' && inIs_ && phonetic_ == 0)
            capture_ = &cells_.inlineText();
        break;
    case 2:
        if (name == "is" && inCell_) {
            inIs_ = true;
            cells_.startInline();
        }
        break;
    case 3:
        if (name == "row") {
            const char* r = attribute(atts, "r");
            const std::string_view rv = r ? std::string_view(r) : std::string_view();
            cells_.startRow(r ? &rv : nullptr);
        } else if (name == "rPh" && inIs_) {
            // While this is above zero a t is not captured, which keeps phonetic readings out of
            // the cell's text.
            ++phonetic_;
        }
        break;
    default: break;
    }
}

void SheetHandler::end(std::string_view name) {
    if (!inData_) return;
    switch (name.size()) {
    case 1:
        if (name[0] == 'c') {
            inCell_ = inIs_ = false;
            capture_ = nullptr;
            cells_.endCell();
        } else if (name[0] == 'v' || name[0] == 't') {
            capture_ = nullptr;
        }
        break;
    case 2:
        if (name == "is") inIs_ = false;
        break;
    case 3:
        if (name == "rPh" && phonetic_ > 0) --phonetic_;
        break;
    default:
        if (name == "sheetData") done = true;  // the rest of the part holds no cells
        break;
    }
}

void SheetHandler::dimension(const char** atts) {
    const char* ref = attribute(atts, "ref");
    if (!ref) return;
    const char* colon = std::strchr(ref, ':');
    if (!colon) return;
    std::uint32_t r1, c1, r2, c2;
    bool v1, v2;
    // "A1:D10" gives rows 0 and 9, so 10 rows are announced. The r2 >= r1 test keeps the unsigned
    // subtraction from wrapping.
    if (parseRef(std::string_view(ref, static_cast<std::size_t>(colon - ref)), r1, c1, v1) &&
        parseRef(colon + 1, r2, c2, v2) && r2 >= r1)
        cells_.expectRows(r2 - r1 + 1);
}

void SheetHandler::startCell(const char** atts) {
    inCell_ = true;
    phonetic_ = 0;
    std::string_view ref, type;
    bool hasRef = false, hasType = false;
    for (const char** a = atts; a[0]; a += 2) {
        const char* n = a[0];
        if (n[0] == 'r' && n[1] == '\0')
            ref = a[1], hasRef = true;
        else if (n[0] == 't' && n[1] == '\0')
            type = a[1], hasType = true;
    }
    cells_.startCell(hasRef ? &ref : nullptr, hasType ? &type : nullptr);
}

void CellTextBound::fail() const {
    throw WorkbookError(display + ": a cell of " + part + " holds more than " + sizeText(maxBytes) +
                        " of text, more than is read");
}

void readSheetPart(const package::ZipPackage& pkg, const std::string& part, const SharedStrings& sst, bool date1904,
                   std::uint64_t maxTextBytes, CellSink& sink, SheetParser parser) {
    // Both SheetCells keep a reference to this, so it has to outlive them.
    const CellTextBound bound{maxTextBytes, pkg.display(), part};
    const std::string missing = pkg.display() + ": the zip package is damaged (" + part + " is missing)";
    std::uint64_t passedOn = 0;
    if (parser == SheetParser::Fast) {
        SheetCells cells(sst, sink, date1904, bound);
        switch (scanSheet(pkg, part, cells)) {
        case xml::Outcome::Missing: throw WorkbookError(missing);
        case xml::Outcome::Parsed: return;
        case xml::Outcome::ScannerDeclined: passedOn = cells.emitted(); break;
        }
    }
    // The second parse starts again at the first row. If the scanner emitted 500 cells before
    // declining, those 500 are skipped here, which relies on both parsers emitting the same cells
    // in the same order.
    SkipFirstCells rest(sink, passedOn);
    SheetCells cells(sst, rest, date1904, bound);
    SheetHandler handler(cells, false);
    if (!xml::parsePart(pkg, part, handler)) throw WorkbookError(missing);
}

}  // namespace velorin::workbook::xlsx
