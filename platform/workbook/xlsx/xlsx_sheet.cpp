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
            handOff = handOffData_;
        } else if (name == "dimension") {
            dimension(atts);
        }
        return;
    }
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

bool isoDateToSerial(std::string_view s, bool date1904, double& serial) {
    auto num = [&](std::size_t& i, int digits, int& out) {
        if (i + static_cast<std::size_t>(digits) > s.size()) return false;
        out = 0;
        for (int k = 0; k < digits; ++k, ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    std::size_t i = 0;
    double days = 0;
    bool hasDate = false;
    int y, mo, d;
    if (s.size() >= 10 && s[4] == '-') {
        if (!num(i, 4, y) || s[i++] != '-' || !num(i, 2, mo) || s[i++] != '-' || !num(i, 2, d)) return false;
        if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
        // Days from the civil date (proleptic Gregorian).
        const int yy = y - (mo <= 2);
        const int era = (yy >= 0 ? yy : yy - 399) / 400;
        const int yoe = yy - era * 400;
        const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        const long civil = static_cast<long>(era) * 146097 + doe - 719468;  // days since 1970-01-01
        // 1899-12-30 is day -25569; 1904-01-01 is day -24107.
        long rel = date1904 ? civil + 24107 : civil + 25569;
        if (!date1904 && rel > 0 && rel <= 60) rel -= 1;  // the 1900 system's 29 February 1900
        days = static_cast<double>(rel);
        hasDate = true;
        if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) ++i;
    }
    if (i < s.size()) {
        int h, mi, sec = 0;
        if (!num(i, 2, h) || i >= s.size() || s[i++] != ':' || !num(i, 2, mi)) return false;
        double frac = 0;
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!num(i, 2, sec)) return false;
            if (i < s.size() && s[i] == '.') {
                double scale = 0.1;
                for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10) frac += (s[i] - '0') * scale;
            }
        }
        if (i < s.size() && (s[i] == 'Z' || s[i] == '+' || s[i] == '-')) i = s.size();  // zone ignored
        if (i != s.size() || h > 24 || mi > 59 || sec > 60) return false;
        days += (h * 3600.0 + mi * 60.0 + sec + frac) / 86400.0;
    } else if (!hasDate) {
        return false;
    }
    serial = days;
    return true;
}

void CellTextBound::fail() const {
    throw WorkbookError(display + ": a cell of " + part + " holds more than " + sizeText(maxBytes) +
                        " of text, more than is read");
}

void readSheetPart(const package::ZipPackage& pkg, const std::string& part, const SharedStrings& sst, bool date1904,
                   std::uint64_t maxTextBytes, CellSink& sink, SheetParser parser) {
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
    SkipFirstCells rest(sink, passedOn);
    SheetCells cells(sst, rest, date1904, bound);
    SheetHandler handler(cells, false);
    if (!xml::parsePart(pkg, part, handler)) throw WorkbookError(missing);
}

}  // namespace velorin::workbook::xlsx
