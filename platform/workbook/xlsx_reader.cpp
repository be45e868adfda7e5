// The .xlsx/.xlsm reader: the package's relationships lead from the root to
// the workbook part, its sheet list and shared strings, and to each
// worksheet part, which is streamed cell by cell into a CellSink.
#include "platform/workbook/xlsx_reader.h"

#include <charconv>
#include <cstring>
#include <unordered_map>

#include "platform/workbook/format_readers.h"

namespace velorin::workbook::xlsx {

namespace {

constexpr std::uint32_t kMaxRows = 1048576;
constexpr std::uint32_t kMaxCols = 16384;

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

struct Relationship {
    std::string type;
    std::string target;  // resolved part name
    bool external = false;
};

class RelsHandler : public XmlHandler {
public:
    explicit RelsHandler(std::string folder) : folder_(std::move(folder)) {}
    void start(std::string_view name, const char** atts) override {
        if (name != "Relationship") return;
        const char* id = attribute(atts, "Id");
        const char* type = attribute(atts, "Type");
        const char* target = attribute(atts, "Target");
        const char* mode = attribute(atts, "TargetMode");
        if (!id || !target) return;
        Relationship r;
        r.type = type ? type : "";
        r.external = mode && std::strcmp(mode, "External") == 0;
        r.target = r.external ? target : resolveTarget(folder_, target);
        rels.emplace(id, std::move(r));  // the first of two equal ids wins
        order.emplace_back(id);
    }
    void end(std::string_view) override {}

    std::unordered_map<std::string, Relationship> rels;
    std::vector<std::string> order;

private:
    std::string folder_;
};

// Finds the workbook part by its content type.
class ContentTypesHandler : public XmlHandler {
public:
    void start(std::string_view name, const char** atts) override {
        if (name != "Override" || !workbookPart.empty()) return;
        const char* part = attribute(atts, "PartName");
        const char* type = attribute(atts, "ContentType");
        if (!part || !type) return;
        const std::string_view t(type);
        if ((t.find("spreadsheetml") != std::string_view::npos || t.find("ms-excel") != std::string_view::npos) &&
            (endsWith(t, ".main+xml") || endsWith(t, ".main")))
            workbookPart = resolveTarget("", part);
    }
    void end(std::string_view) override {}
    std::string workbookPart;
};

struct SheetEntry {
    std::string name;
    bool hidden = false;
    std::string relId;
    bool hasRelId = false;
};

class WorkbookHandler : public XmlHandler {
public:
    void start(std::string_view name, const char** atts) override {
        if (depth_++ == 0) {
            rootOk = name == "workbook";
            if (!rootOk) done = true;
            return;
        }
        if (name == "workbookPr") {
            const char* d = attribute(atts, "date1904");
            date1904 = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
        } else if (name == "sheets") {
            inSheets_ = true;
        } else if (name == "sheet" && inSheets_) {
            SheetEntry e;
            const char* n = attribute(atts, "name");
            e.name = n ? n : "";
            const char* st = attribute(atts, "state");
            e.hidden = st && (std::strcmp(st, "hidden") == 0 || std::strcmp(st, "veryHidden") == 0);
            // The relationship id is the prefixed "r:id" attribute.
            for (const char** a = atts; a[0]; a += 2)
                if (std::strchr(a[0], ':') && localName(a[0]) == "id") {
                    e.relId = a[1];
                    e.hasRelId = true;
                }
            sheets.push_back(std::move(e));
        }
    }
    void end(std::string_view name) override {
        --depth_;
        if (name == "sheets" && inSheets_) done = true;  // nothing after the list is needed
    }

    bool rootOk = false;
    bool date1904 = false;
    std::vector<SheetEntry> sheets;

private:
    int depth_ = 0;
    bool inSheets_ = false;
};

struct WorkbookInfo {
    bool date1904 = false;
    struct Sheet {
        SheetInfo info;
        std::string part;
    };
    std::vector<Sheet> sheets;
    std::string sharedStringsPart;
};

WorkbookInfo readWorkbookInfo(const Package& pkg) {
    const std::string& disp = pkg.display();
    std::string workbookPart;
    try {
        RelsHandler root("");
        pkg.parse("_rels/.rels", root);
        for (const std::string& id : root.order) {
            const Relationship& r = root.rels.at(id);
            if (!r.external && endsWith(r.type, "/officeDocument")) {
                workbookPart = r.target;
                break;
            }
        }
    } catch (const WorkbookError&) {
        // The package relationships only point at the workbook part; when they
        // are damaged, the content types or the usual name still find it.
    }
    if (workbookPart.empty() || !pkg.has(workbookPart)) {
        ContentTypesHandler types;
        try {
            pkg.parse("[Content_Types].xml", types);
        } catch (const WorkbookError&) {
        }
        if (!types.workbookPart.empty()) workbookPart = types.workbookPart;
    }
    if (workbookPart.empty() || !pkg.has(workbookPart)) {
        if (pkg.has("xl/workbook.xml")) workbookPart = "xl/workbook.xml";
        else if (endsWith(workbookPart, ".bin") || pkg.has("xl/workbook.bin"))
            throw WorkbookError(disp + ": this is a binary workbook (.xlsb), which is not supported");
        else
            throw WorkbookError(disp + ": this is not a workbook (.xlsx or .xls): the zip package has no workbook part");
    }
    if (endsWith(workbookPart, ".bin"))
        throw WorkbookError(disp + ": this is a binary workbook (.xlsb), which is not supported");

    WorkbookHandler wb;
    pkg.parse(workbookPart, wb);
    if (!wb.rootOk)
        throw WorkbookError(disp + ": this is not a workbook (.xlsx or .xls): " + workbookPart +
                            " holds no workbook");

    RelsHandler rels(folderOf(workbookPart));
    pkg.parse(relsPartOf(workbookPart), rels);

    WorkbookInfo info;
    info.date1904 = wb.date1904;
    for (SheetEntry& e : wb.sheets) {
        if (!e.hasRelId) continue;
        auto it = rels.rels.find(e.relId);
        if (it == rels.rels.end() || it->second.external) continue;
        if (!endsWith(it->second.type, "/worksheet")) continue;  // chart, dialog and macro sheets
        if (!pkg.has(it->second.target)) continue;
        info.sheets.push_back({SheetInfo{std::move(e.name), e.hidden}, it->second.target});
    }
    for (const std::string& id : rels.order) {
        const Relationship& r = rels.rels.at(id);
        if (!r.external && endsWith(r.type, "/sharedStrings")) {
            info.sharedStringsPart = r.target;
            break;
        }
    }
    if (info.sharedStringsPart.empty() && pkg.has(folderOf(workbookPart) + "sharedStrings.xml"))
        info.sharedStringsPart = folderOf(workbookPart) + "sharedStrings.xml";
    return info;
}

// The shared-string table: all texts in one buffer.
class SharedStrings : public XmlHandler {
public:
    SharedStrings(std::string display, std::string part, std::uint64_t maxBytes)
        : display_(std::move(display)), part_(std::move(part)), maxBytes_(maxBytes) {}

    void start(std::string_view name, const char**) override {
        if (name == "si") {
            inItem_ = true;
            phonetic_ = 0;
            current_.clear();
        } else if (name == "t") {
            capture_ = inItem_ && phonetic_ == 0;
        } else if (name == "rPh") {
            ++phonetic_;
        }
    }
    void end(std::string_view name) override {
        if (name == "t") {
            capture_ = false;
        } else if (name == "rPh") {
            if (phonetic_ > 0) --phonetic_;
        } else if (name == "si" && inItem_) {
            inItem_ = false;
            decodeEscapes(current_);
            if (blob_.size() + current_.size() > maxBytes_)
                throw WorkbookError(display_ + ": the shared strings of " + part_ + " hold more than " +
                                    std::to_string(maxBytes_ >> 20) + " MiB of text, more than is read");
            offsets_.push_back(blob_.size());
            blob_ += current_;
        }
    }
    void text(const char* s, int len) override {
        if (capture_) current_.append(s, static_cast<std::size_t>(len));
    }

    void finish() { offsets_.push_back(blob_.size()); }
    std::size_t size() const { return offsets_.empty() ? 0 : offsets_.size() - 1; }
    std::string_view at(std::size_t i) const {
        return std::string_view(blob_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }

private:
    std::string display_, part_;
    std::uint64_t maxBytes_;
    std::string blob_;
    std::vector<std::size_t> offsets_;
    std::string current_;
    bool inItem_ = false, capture_ = false;
    int phonetic_ = 0;
};

// "AB12" -> column 27, row 11 (from 0). Returns false for anything else.
bool parseRef(const char* s, std::uint32_t& row, std::uint32_t& col, bool& colValid) {
    std::uint32_t c = 0;
    int letters = 0;
    colValid = false;
    for (; *s; ++s) {
        char ch = *s;
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z') break;
        if (++letters > 3) return false;
        c = c * 26 + static_cast<std::uint32_t>(ch - 'A' + 1);
    }
    if (letters == 0 || c > kMaxCols) return false;
    col = c - 1;
    colValid = true;
    if (*s == '$') ++s;
    std::uint32_t r = 0;
    int digits = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (++digits > 7) return false;
        r = r * 10 + static_cast<std::uint32_t>(*s - '0');
    }
    if (*s != '\0' || digits == 0 || r == 0 || r > kMaxRows) return false;
    row = r - 1;
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool parseNumber(std::string_view s, double& out) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

enum class CellType : std::uint8_t { Number, Shared, Boolean, Error, String, Inline, Date };

class SheetHandler : public XmlHandler {
public:
    SheetHandler(const SharedStrings& sst, CellSink& sink, bool date1904)
        : sst_(sst), sink_(sink), date1904_(date1904) {
        v_.reserve(64);
        inline_.reserve(64);
    }

    void start(std::string_view name, const char** atts) override {
        if (!inData_) {
            if (name == "sheetData") inData_ = true;
            else if (name == "dimension") dimension(atts);
            return;
        }
        switch (name.size()) {
        case 1:
            if (name[0] == 'c') startCell(atts);
            else if (name[0] == 'v' && inCell_) { capture_ = &v_; v_.clear(); hasV_ = true; }
            else if (name[0] == 't' && inIs_ && phonetic_ == 0) capture_ = &inline_;
            break;
        case 2:
            if (name == "is" && inCell_) { inIs_ = true; hasIs_ = true; inline_.clear(); }
            break;
        case 3:
            if (name == "row") startRow(atts);
            else if (name == "rPh" && inIs_) ++phonetic_;
            break;
        default: break;
        }
    }

    void end(std::string_view name) override {
        if (!inData_) return;
        switch (name.size()) {
        case 1:
            if (name[0] == 'c') endCell();
            else if (name[0] == 'v' || name[0] == 't') capture_ = nullptr;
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

    void text(const char* s, int len) override {
        if (capture_) capture_->append(s, static_cast<std::size_t>(len));
    }

private:
    void dimension(const char** atts) {
        const char* ref = attribute(atts, "ref");
        if (!ref) return;
        const char* colon = std::strchr(ref, ':');
        if (!colon) return;
        std::string first(ref, colon);
        std::uint32_t r1, c1, r2, c2;
        bool v1, v2;
        if (parseRef(first.c_str(), r1, c1, v1) && parseRef(colon + 1, r2, c2, v2) && r2 >= r1)
            sink_.expectRows(r2 - r1 + 1);
    }

    void startRow(const char** atts) {
        colCounter_ = -1;
        const char* r = attribute(atts, "r");
        if (!r) {
            rowValid_ = rowValid_ && rowCounter_ + 1 < kMaxRows;
            ++rowCounter_;
            return;
        }
        std::uint32_t v = 0;
        const auto [ptr, ec] = std::from_chars(r, r + std::strlen(r), v);
        rowValid_ = ec == std::errc() && *ptr == '\0' && v >= 1 && v <= kMaxRows;
        rowCounter_ = rowValid_ ? v - 1 : rowCounter_ + 1;
    }

    void startCell(const char** atts) {
        inCell_ = true;
        hasV_ = hasIs_ = false;
        phonetic_ = 0;
        type_ = CellType::Number;
        const char* ref = nullptr;
        for (const char** a = atts; a[0]; a += 2) {
            const char* n = a[0];
            if (n[0] == 'r' && n[1] == '\0') ref = a[1];
            else if (n[0] == 't' && n[1] == '\0') type_ = typeOf(a[1]);
        }
        if (ref) {
            bool colValid;
            std::uint32_t r, c;
            cellValid_ = parseRef(ref, r, c, colValid);
            if (colValid) colCounter_ = static_cast<std::int64_t>(c);
            cellRow_ = r;
            cellCol_ = c;
        } else {
            ++colCounter_;
            cellValid_ = rowValid_ && colCounter_ < static_cast<std::int64_t>(kMaxCols);
            cellRow_ = rowCounter_;
            cellCol_ = static_cast<std::uint32_t>(colCounter_);
        }
    }

    static CellType typeOf(const char* t) {
        switch (t[0]) {
        case 's': return t[1] == '\0' ? CellType::Shared : (std::strcmp(t, "str") == 0 ? CellType::String : CellType::Number);
        case 'b': return CellType::Boolean;
        case 'e': return CellType::Error;
        case 'i': return std::strcmp(t, "inlineStr") == 0 ? CellType::Inline : CellType::Number;
        case 'd': return CellType::Date;
        default: return CellType::Number;
        }
    }

    void emitText(std::string& s) {
        decodeEscapes(s);
        if (s.empty()) return;
        RawCell c{cellRow_, cellCol_, RawKind::Text, 0.0, s};
        sink_.cell(c);
    }

    void endCell() {
        inCell_ = false;
        inIs_ = false;
        capture_ = nullptr;
        if (!cellValid_) return;
        RawCell c;
        c.row = cellRow_;
        c.col = cellCol_;
        switch (type_) {
        case CellType::Number:
            if (!hasV_) return;
            if (parseNumber(v_, c.number)) {
                sink_.cell(c);
            } else if (!trimmed(v_).empty()) {
                emitText(v_);  // not a number after all: keep what the file says
            }
            return;
        case CellType::Shared: {
            if (!hasV_) return;
            std::uint64_t index = 0;
            const std::string_view t = trimmed(v_);
            const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), index);
            if (ec != std::errc() || ptr != t.data() + t.size() || index >= sst_.size()) return;
            c.kind = RawKind::Text;
            c.text = sst_.at(index);
            c.sharedIndex = index < RawCell::kNoSharedIndex ? static_cast<std::uint32_t>(index) : RawCell::kNoSharedIndex;
            if (!c.text.empty()) sink_.cell(c);
            return;
        }
        case CellType::Boolean: {
            if (!hasV_) return;
            const std::string_view t = trimmed(v_);
            double n = 0;
            if (t == "true" || t == "TRUE") n = 1;
            else if (t == "false" || t == "FALSE") n = 0;
            else if (!parseNumber(t, n)) return;
            c.kind = RawKind::Boolean;
            c.number = n != 0 ? 1.0 : 0.0;
            sink_.cell(c);
            return;
        }
        case CellType::Error:
            if (!hasV_ || v_.empty()) return;
            c.kind = RawKind::Error;
            c.text = v_;
            sink_.cell(c);
            return;
        case CellType::String:
            if (hasV_) emitText(v_);
            return;
        case CellType::Inline:
            // Some writers put an inline string's text in <v>.
            if (hasIs_) emitText(inline_);
            else if (hasV_) emitText(v_);
            return;
        case CellType::Date:
            if (!hasV_) return;
            if (isoDateToSerial(trimmed(v_), date1904_, c.number)) sink_.cell(c);
            else emitText(v_);
            return;
        }
    }

    const SharedStrings& sst_;
    CellSink& sink_;
    bool date1904_;
    bool inData_ = false, inCell_ = false, inIs_ = false, hasV_ = false, hasIs_ = false;
    bool rowValid_ = true, cellValid_ = false;
    int phonetic_ = 0;
    std::int64_t rowCounter_ = -1, colCounter_ = -1;
    std::uint32_t cellRow_ = 0, cellCol_ = 0;
    CellType type_ = CellType::Number;
    std::string v_, inline_;
    std::string* capture_ = nullptr;
};

}  // namespace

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

std::vector<SheetInfo> listSheets(const std::string& path, const Limits& limits) {
    Package pkg(path, displayName(path), limits);
    WorkbookInfo info = readWorkbookInfo(pkg);
    std::vector<SheetInfo> out;
    out.reserve(info.sheets.size());
    for (auto& s : info.sheets) out.push_back(std::move(s.info));
    return out;
}

void readSheet(const std::string& path, const std::string& sheetName, CellSink& sink, const Limits& limits) {
    Package pkg(path, displayName(path), limits);
    const WorkbookInfo info = readWorkbookInfo(pkg);
    const WorkbookInfo::Sheet* sheet = nullptr;
    for (const auto& s : info.sheets)
        if (s.info.name == sheetName) {
            sheet = &s;
            break;
        }
    if (!sheet) throw WorkbookError(pkg.display() + ": the sheet \"" + sheetName + "\" is not in this workbook");
    SharedStrings sst(pkg.display(), info.sharedStringsPart, limits.maxSharedTextBytes);
    if (!info.sharedStringsPart.empty()) pkg.parse(info.sharedStringsPart, sst);
    sst.finish();
    SheetHandler handler(sst, sink, info.date1904);
    if (!pkg.parse(sheet->part, handler))
        throw WorkbookError(pkg.display() + ": the zip package is damaged (" + sheet->part + " is missing)");
}

std::vector<SheetInfo> listSheets(const std::string& path) { return listSheets(path, Limits{}); }

void readSheet(const std::string& path, const std::string& sheetName, CellSink& sink) {
    readSheet(path, sheetName, sink, Limits{});
}

}  // namespace velorin::workbook::xlsx
