// The .xlsx/.xlsm reader: the package's relationships lead from the root to
// the workbook part, its sheet list and shared strings, and to each
// worksheet part, which is streamed cell by cell into a CellSink.
#include "platform/workbook/xlsx_reader.h"

#include <array>
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "platform/workbook/format_readers.h"
#include "platform/workbook/utf8.h"

namespace velorin::workbook::xlsx {

namespace {

// Both limits are counts, so the largest indices from 0 are 1048575 and 16383. Column 16384 is
// XFD: 24*676 + 6*26 + 4.
constexpr std::uint32_t kMaxRows = 1048576;
constexpr std::uint32_t kMaxCols = 16384;

// Relationship and content types are matched by their tail, so the rest of the URI before it does
// not matter. The size test comes first because the unsigned subtraction would wrap for a tail
// longer than `s`.
bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// With `external` set, `target` holds the attribute as written and is not a part name, so test
// `external` before looking the target up in the package.
struct Relationship {
    std::string type;
    std::string target;  // resolved part name
    bool external = false;
};

// Collects one .rels part. The map serves lookups by id, as a sheet entry needs them; `order`
// keeps document order for searches by type, which an unordered map could not give. `folder` is
// the base against which relative targets are resolved.
class RelsHandler : public XmlHandler {
public:
    explicit RelsHandler(std::string folder) : folder_(std::move(folder)) {}
    void start(std::string_view name, const char** atts) override {
        if (name != "Relationship") return;
        const char* id = attribute(atts, "Id");
        const char* type = attribute(atts, "Type");
        const char* target = attribute(atts, "Target");
        const char* mode = attribute(atts, "TargetMode");
        // An entry without an id or target cannot be followed and is dropped. A missing type is
        // kept as an empty string, which matches none of the type tails searched for.
        if (!id || !target) return;
        Relationship r;
        r.type = type ? type : "";
        r.external = mode && std::strcmp(mode, "External") == 0;
        r.target = r.external ? target : resolveTarget(folder_, target);
        rels.emplace(id, std::move(r));  // the first of two equal ids wins
        // A repeated id is listed again here although the map kept the first entry. Each listed id
        // is a key of `rels`, so `rels.at(id)` finds it.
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
        // The first matching part wins, and Default entries, which speak for whole file
        // extensions, are not considered.
        if (name != "Override" || !workbookPart.empty()) return;
        const char* part = attribute(atts, "PartName");
        const char* type = attribute(atts, "ContentType");
        if (!part || !type) return;
        const std::string_view t(type);
        // The ms-excel types cover macro-enabled workbooks. The plain ".main" tail lets a binary
        // workbook be found too, so that readWorkbookInfo can reject it with a message of its own.
        if ((t.find("spreadsheetml") != std::string_view::npos || t.find("ms-excel") != std::string_view::npos) &&
            (endsWith(t, ".main+xml") || endsWith(t, ".main")))
            workbookPart = resolveTarget("", part);
    }
    void end(std::string_view) override {}
    std::string workbookPart;
};

// One <sheet> as the workbook part lists it, before its relationship is looked up. `hasRelId`
// tells a missing id from an empty one.
struct SheetEntry {
    std::string name;
    bool hidden = false;
    std::string relId;
    bool hasRelId = false;
};

// Reads the date system and the sheet list, and sets `done` as soon as the root proves wrong or
// the list ends. A workbookPr is therefore seen only when it precedes the end of <sheets>, which
// is where the format's schema puts it.
class WorkbookHandler : public XmlHandler {
public:
    void start(std::string_view name, const char** atts) override {
        // The depth before the increment is 0 for the root element alone, so the name check runs
        // once. With another root, `rootOk` stays false and the caller reports it.
        if (depth_++ == 0) {
            rootOk = name == "workbook";
            if (!rootOk) done = true;
            return;
        }
        if (name == "workbookPr") {
            const char* d = attribute(atts, "date1904");
            // An XML boolean may be written "1" or "true". Without the attribute the 1900 date
            // system applies.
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
                    // The prefix may be anything, since documents choose their own for the
                    // relationships namespace. The colon is required so that a plain "id"
                    // attribute is not mistaken for the relationship id.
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

// The workbook after its relationships are followed. A listed sheet is a worksheet whose part was
// found in the package, in the order of the workbook's list; `sharedStringsPart` is empty when the
// workbook has no such table.
struct WorkbookInfo {
    bool date1904 = false;
    struct Sheet {
        SheetInfo info;
        std::string part;
    };
    std::vector<Sheet> sheets;
    std::string sharedStringsPart;
};

// Looks for the workbook part in three places, each tried when the one before gave no part that
// exists: the package relationships, the content types, the usual name. Then it parses that part
// and its relationships and joins the two by relationship id. Throws WorkbookError when no
// readable workbook is found.
WorkbookInfo readWorkbookInfo(const Package& pkg) {
    const std::string& disp = pkg.display();
    std::string workbookPart;
    try {
        RelsHandler root("");
        pkg.parse("_rels/.rels", root);
        // Document order decides when several relationships have the office document type: the
        // first internal one is used.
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
    // The content types are also consulted when the relationships name a part the package does not
    // have.
    if (workbookPart.empty() || !pkg.has(workbookPart)) {
        ContentTypesHandler types;
        try {
            pkg.parse("[Content_Types].xml", types);
        } catch (const WorkbookError&) {}
        // An earlier name is kept when the content types give none. It may name an absent part,
        // but its ".bin" ending still selects the right message below.
        if (!types.workbookPart.empty()) workbookPart = types.workbookPart;
    }
    if (workbookPart.empty() || !pkg.has(workbookPart)) {
        // The usual name is tried before giving up. After that, a ".bin" name from the steps above
        // or an xl/workbook.bin in the package marks a binary workbook, and the rest is reported
        // as not being a workbook.
        if (pkg.has("xl/workbook.xml"))
            workbookPart = "xl/workbook.xml";
        else if (endsWith(workbookPart, ".bin") || pkg.has("xl/workbook.bin"))
            throw WorkbookError(disp + ": this is a binary workbook (.xlsb), which is not supported");
        else
            throw WorkbookError(disp +
                                ": this is not a workbook (.xlsx or .xls): the zip package has no workbook part");
    }
    // A binary workbook part that does exist gets past the block above, so it is stopped here
    // before its bytes are parsed as XML.
    if (endsWith(workbookPart, ".bin"))
        throw WorkbookError(disp + ": this is a binary workbook (.xlsb), which is not supported");

    WorkbookHandler wb;
    pkg.parse(workbookPart, wb);
    if (!wb.rootOk)
        throw WorkbookError(disp + ": this is not a workbook (.xlsx or .xls): " + workbookPart + " holds no workbook");

    // Targets in this part are relative to the workbook's folder: for xl/workbook.xml,
    // "worksheets/sheet1.xml" becomes xl/worksheets/sheet1.xml.
    RelsHandler rels(folderOf(workbookPart));
    pkg.parse(relsPartOf(workbookPart), rels);

    WorkbookInfo info;
    info.date1904 = wb.date1904;
    for (SheetEntry& e : wb.sheets) {
        // A sheet that cannot be read as a worksheet is left out without an error, so the others
        // stay readable. listSheets and readSheet both build on this list and so agree on which
        // sheets exist.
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
    // Without a relationship of that type, a table under its usual name beside the workbook is
    // still used. Otherwise cells that refer to shared strings would find an empty table and be
    // dropped.
    if (info.sharedStringsPart.empty() && pkg.has(folderOf(workbookPart) + "sharedStrings.xml"))
        info.sharedStringsPart = folderOf(workbookPart) + "sharedStrings.xml";
    return info;
}

// The shared-string table: all texts in one buffer.
class SharedStrings : public XmlHandler {
public:
    // `display` and `part` serve the error message; `maxBytes` bounds the decoded text of the
    // whole table.
    SharedStrings(std::string display, std::string part, std::uint64_t maxBytes)
        : display_(std::move(display)), part_(std::move(part)), maxBytes_(maxBytes) {}

    void start(std::string_view name, const char**) override {
        // An item may hold several <t> elements, one for each rich text run. They are joined in
        // `current_`, which is why it is cleared here and not at <t>.
        if (name == "si") {
            inItem_ = true;
            phonetic_ = 0;
            current_.clear();
        } else if (name == "t") {
            // Text inside <rPh> is a phonetic reading of the item, not part of its value, and is
            // left out.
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
            // Escapes are decoded before the size is checked, so the limit counts the bytes that
            // are really stored.
            decodeEscapes(current_);
            // Checked before the append, so `blob_` does not grow past `maxBytes_`. The shift by
            // 20 turns bytes into whole MiB for the message.
            if (blob_.size() + current_.size() > maxBytes_)
                throw WorkbookError(display_ + ": the shared strings of " + part_ + " hold more than " +
                                    std::to_string(maxBytes_ >> 20) + " MiB of text, more than is read");
            // An empty item gets an offset as well, because cells refer to items by position and a
            // skipped one would shift those after it.
            offsets_.push_back(blob_.size());
            blob_ += current_;
        }
    }
    void text(const char* s, int len) override {
        // Expat may deliver the text of one element in several calls, so the pieces are appended.
        if (capture_) current_.append(s, static_cast<std::size_t>(len));
    }

    // Adds the closing offset, the end of the last string. Call it once, after parsing and before
    // size() or at(); without it the last string would not be counted. It is also right for a
    // table that was never parsed: one offset, size 0.
    void finish() { offsets_.push_back(blob_.size()); }
    std::size_t size() const { return offsets_.empty() ? 0 : offsets_.size() - 1; }
    // The caller must keep `i` below size(). The view points into `blob_`.
    std::string_view at(std::size_t i) const {
        return std::string_view(blob_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }

private:
    std::string display_, part_;
    std::uint64_t maxBytes_;
    std::string blob_;
    // String i occupies the bytes from offsets_[i] up to offsets_[i + 1]. The items "ab", "" and
    // "c" give the blob "abc" and, after finish(), the offsets 0, 2, 2, 3; size() is 3 and at(1)
    // is empty.
    std::vector<std::size_t> offsets_;
    std::string current_;
    bool inItem_ = false, capture_ = false;
    int phonetic_ = 0;
};

// "AB12" -> column 27, row 11 (from 0). Returns false for anything else.
bool parseRef(std::string_view s, std::uint32_t& row, std::uint32_t& col, bool& colValid) {
    // The letters form a base-26 number whose digits run from 1 to 26, with no zero. For "AB12", A
    // gives 1, B gives 1*26 + 2 = 28, so the column is 27; the digits give 12, so the row is 11.
    std::uint32_t c = 0;
    int letters = 0;
    // `colValid` is reported apart from the result: it turns true once the column is read, even if
    // the row part then fails, and `col` is usable from then on. `row` is written only on success.
    colValid = false;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        char ch = s[i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z') break;
        // Three letters give at most 18278 (ZZZ), so `c` cannot overflow before it is compared
        // with kMaxCols.
        if (++letters > 3) return false;
        c = c * 26 + static_cast<std::uint32_t>(ch - 'A' + 1);
    }
    if (letters == 0 || c > kMaxCols) return false;
    col = c - 1;
    colValid = true;
    // A '$' is accepted between column and row, as in "A$1". One in front of the letters stops the
    // loop above with no letters read, and the reference is refused.
    if (i < s.size() && s[i] == '$') ++i;
    std::uint32_t r = 0;
    int digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Seven digits are enough for kMaxRows and keep `r` well within 32 bits.
        if (++digits > 7) return false;
        r = r * 10 + static_cast<std::uint32_t>(s[i] - '0');
    }
    if (i != s.size() || digits == 0 || r == 0 || r > kMaxRows) return false;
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

// Reads the whole trimmed text as a number, independent of the locale. std::from_chars takes no
// leading '+', so that is removed first. "12abc" is refused because characters are left over, but
// `out` may have been written by then; use it only when the result is true.
bool parseNumber(std::string_view s, double& out) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

enum class CellType : std::uint8_t { Number, Shared, Boolean, Error, String, Inline, Date };

// Absent and unknown types become Number. That loses nothing, because endCell passes a Number
// value that does not parse on as text. "s" and "str" must be told apart by length: one is an
// index into the shared strings, the other literal text.
CellType typeOf(std::string_view t) {
    if (t.empty()) return CellType::Number;
    switch (t[0]) {
    case 's': return t.size() == 1 ? CellType::Shared : (t == "str" ? CellType::String : CellType::Number);
    case 'b': return CellType::Boolean;
    case 'e': return CellType::Error;
    case 'i': return t == "inlineStr" ? CellType::Inline : CellType::Number;
    case 'd': return CellType::Date;
    default: return CellType::Number;
    }
}

// What a worksheet's rows and cells mean, whichever parser walks the XML:
// references or their absence, cell types and values, into the sink.
class SheetCells {
public:
    // The table and the sink are held by reference and must outlive this object. The table must be
    // finished first, since cells are resolved against it as they end.
    SheetCells(const SharedStrings& sst, CellSink& sink, bool date1904) : sst_(sst), sink_(sink), date1904_(date1904) {
        v_.reserve(64);
        inline_.reserve(64);
    }

    // A <row>, with its r attribute (null when it has none).
    void startRow(const std::string_view* r) {
        // Cells without a reference are counted from the start of their row; -1 makes the first
        // one column 0.
        colCounter_ = -1;
        if (!r) {
            // A row without a number follows the one before it. If that row was invalid, this one
            // is too, until a row with a good number sets the position again.
            rowValid_ = rowValid_ && rowCounter_ + 1 < kMaxRows;
            ++rowCounter_;
            return;
        }
        std::uint32_t v = 0;
        const auto [ptr, ec] = std::from_chars(r->data(), r->data() + r->size(), v);
        // The whole attribute must be a number from 1 to kMaxRows. With r="5" the counter becomes
        // 4, and a following row without r becomes index 5, which is row 6.
        rowValid_ = ec == std::errc() && ptr == r->data() + r->size() && v >= 1 && v <= kMaxRows;
        rowCounter_ = rowValid_ ? v - 1 : rowCounter_ + 1;
    }

    // A <c>, with its r and t attributes (null when absent).
    void startCell(const std::string_view* ref, const std::string_view* type) {
        // The value flags belong to one cell; left set, an empty cell would repeat the value of
        // the one before.
        hasV_ = hasIs_ = false;
        type_ = type ? typeOf(*type) : CellType::Number;
        if (ref) {
            bool colValid;
            std::uint32_t r, c;
            // A cell with a reference is placed by that alone, whatever number its row carries.
            cellValid_ = parseRef(*ref, r, c, colValid);
            // The counter follows the reference, so a cell without one lands to its right: after
            // "C5", column 2, comes column 3. This holds even when the row part of the reference
            // was bad.
            if (colValid) colCounter_ = static_cast<std::int64_t>(c);
            cellRow_ = r;
            cellCol_ = c;
        } else {
            ++colCounter_;
            // Without a reference the position comes from the counters, so both the row and the
            // column must be in range.
            cellValid_ = rowValid_ && colCounter_ < static_cast<std::int64_t>(kMaxCols);
            cellRow_ = rowCounter_;
            cellCol_ = static_cast<std::uint32_t>(colCounter_);
        }
    }

    // A <v>: its text is to be appended to the string returned.
    std::string& startValue() {
        // Clearing here means that a second <v> in a cell replaces the first instead of adding to
        // it.
        v_.clear();
        hasV_ = true;
        return v_;
    }
    // An <is>; the text of its <t> elements is to be appended to inlineText().
    void startInline() {
        inline_.clear();
        hasIs_ = true;
    }
    std::string& inlineText() { return inline_; }

    // The </c>: the cell goes to the sink, unless it is empty or unreadable.
    void endCell() {
        // Position is checked before content: a cell that cannot be placed is dropped whatever it
        // holds.
        if (!cellValid_) return;
        // The Number and Date cases set no kind and rely on the default of RawCell; the others set
        // theirs.
        RawCell c;
        c.row = cellRow_;
        c.col = cellCol_;
        switch (type_) {
        case CellType::Number:
            if (!hasV_) return;
            if (parseNumber(v_, c.number)) {
                emit(c);
            } else if (!trimmed(v_).empty()) {
                emitText(v_);  // not a number after all: keep what the file says
            }
            return;
        case CellType::Shared: {
            if (!hasV_) return;
            std::uint64_t index = 0;
            const std::string_view t = trimmed(v_);
            const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), index);
            // The text must be a whole number below the table's size. A cell pointing outside the
            // table is dropped rather than passed on with a wrong text.
            if (ec != std::errc() || ptr != t.data() + t.size() || index >= sst_.size()) return;
            c.kind = RawKind::Text;
            c.text = sst_.at(index);
            // An index too large for the 32-bit field is replaced by the "no index" value; the
            // text itself is still passed on.
            c.sharedIndex =
                index < RawCell::kNoSharedIndex ? static_cast<std::uint32_t>(index) : RawCell::kNoSharedIndex;
            if (!c.text.empty()) emit(c);
            return;
        }
        case CellType::Boolean: {
            if (!hasV_) return;
            const std::string_view t = trimmed(v_);
            // The words are tried first, then a number, where whatever is not zero counts as true:
            // "1" and "2" both give 1.0. Other text drops the cell.
            double n = 0;
            if (t == "true" || t == "TRUE")
                n = 1;
            else if (t == "false" || t == "FALSE")
                n = 0;
            else if (!parseNumber(t, n))
                return;
            c.kind = RawKind::Boolean;
            c.number = n != 0 ? 1.0 : 0.0;
            emit(c);
            return;
        }
        case CellType::Error:
            if (!hasV_ || v_.empty()) return;
            c.kind = RawKind::Error;
            c.text = v_;
            emit(c);
            return;
        case CellType::String:
            if (hasV_) emitText(v_);
            return;
        case CellType::Inline:
            // Some writers put an inline string's text in <v>.
            if (hasIs_)
                emitText(inline_);
            else if (hasV_)
                emitText(v_);
            return;
        case CellType::Date:
            if (!hasV_) return;
            // A value that is not an ISO date or time is kept as text, as with numbers that do not
            // parse.
            if (isoDateToSerial(trimmed(v_), date1904_, c.number))
                emit(c);
            else
                emitText(v_);
            return;
        }
    }

    // Cells passed to the sink so far.
    std::uint64_t emitted() const { return emitted_; }
    // A row count from the sheet's dimension, passed on to the sink without touching the cell
    // count.
    void expectRows(std::size_t rows) { sink_.expectRows(rows); }

private:
    void emit(const RawCell& c) {
        // Each cell sent by endCell passes through here, so `emitted_` is the exact number that
        // readSheet must skip when it parses the part a second time.
        ++emitted_;
        sink_.cell(c);
    }
    void emitText(std::string& s) {
        // Decodes in place, so `s` is changed. Emptiness is tested after decoding, on the text the
        // sink would get.
        decodeEscapes(s);
        if (s.empty()) return;
        emit(RawCell{cellRow_, cellCol_, RawKind::Text, 0.0, s});
    }

    const SharedStrings& sst_;
    CellSink& sink_;
    bool date1904_;
    bool hasV_ = false, hasIs_ = false;
    // `rowValid_` starts true and the counters at -1, so a first row without a number becomes row
    // 0.
    bool rowValid_ = true, cellValid_ = false;
    std::int64_t rowCounter_ = -1, colCounter_ = -1;
    std::uint32_t cellRow_ = 0, cellCol_ = 0;
    CellType type_ = CellType::Number;
    std::string v_, inline_;
    std::uint64_t emitted_ = 0;
};

// The worksheet part through expat. With `handOff`, the content of
// <sheetData> is offered to a content scanner.
class SheetHandler : public XmlHandler {
public:
    SheetHandler(SheetCells& cells, bool handOffData) : cells_(cells), handOffData_(handOffData) {}

    void start(std::string_view name, const char** atts) override {
        // Before <sheetData> only the dimension is of interest. With `handOff` left false, the
        // rows and cells come through this handler instead of the scanner.
        if (!inData_) {
            if (name == "sheetData") {
                inData_ = true;
                handOff = handOffData_;
            } else if (name == "dimension") {
                dimension(atts);
            }
            return;
        }
        // This runs for each element of the data, so names are sorted by length before they are
        // compared. <v> counts only inside a cell, and <t> only inside <is> and outside phonetic
        // runs; formula text finds no capture target and is dropped.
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
                // SheetCells tells a missing attribute from an empty one by the null pointer, so
                // an absent r is passed as null and not as an empty view.
                cells_.startRow(r ? &rv : nullptr);
            } else if (name == "rPh" && inIs_) {
                ++phonetic_;
            }
            break;
        default: break;
        }
    }

    void end(std::string_view name) override {
        if (!inData_) return;
        switch (name.size()) {
        case 1:
            if (name[0] == 'c') {
                // The capture target is cleared before the cell is finished, so text after </c>
                // cannot reach the buffers of SheetCells.
                inCell_ = inIs_ = false;
                capture_ = nullptr;
                cells_.endCell();
            } else if (name[0] == 'v' || name[0] == 't') {
                // Capturing stops with the element; otherwise the text of a following sibling
                // would be added to the value.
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

    void text(const char* s, int len) override {
        if (capture_) capture_->append(s, static_cast<std::size_t>(len));
    }

private:
    // Passes the height of the used range to the sink: "A1:D10" gives rows 0 to 9, so 10. A
    // single-cell, unreadable or reversed range gives no count, and reading goes on without it.
    void dimension(const char** atts) {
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

    void startCell(const char** atts) {
        inCell_ = true;
        phonetic_ = 0;
        std::string_view ref, type;
        bool hasRef = false, hasType = false;
        // One pass over the name and value pairs finds both attributes. The second byte of a name
        // is read only after the first has matched, so an empty name is not read past its end.
        for (const char** a = atts; a[0]; a += 2) {
            const char* n = a[0];
            if (n[0] == 'r' && n[1] == '\0')
                ref = a[1], hasRef = true;
            else if (n[0] == 't' && n[1] == '\0')
                type = a[1], hasType = true;
        }
        cells_.startCell(hasRef ? &ref : nullptr, hasType ? &type : nullptr);
    }

    SheetCells& cells_;
    bool handOffData_;
    bool inData_ = false, inCell_ = false, inIs_ = false;
    int phonetic_ = 0;
    // Points at one of the string buffers of SheetCells while its element is open, and is null
    // when text is to be ignored.
    std::string* capture_ = nullptr;
};

// The fast path for the content of <sheetData>: a scanner for the plain
// markup spreadsheet writers produce (rows of cells with <v>, <f> and inline
// <is><t> children, whitespace between them, the predefined entities and
// character references), feeding the same SheetCells as the expat handler.
// Anything else (prefixed or other elements, comments, CDATA, processing
// instructions, other entities, text between elements, attributes it cannot
// take as they are, damaged markup) makes it give up; the part is then parsed
// again by expat alone.
class SheetDataScanner : public ContentScanner {
public:
    explicit SheetDataScanner(SheetCells& cells) : cells_(cells) {}

    // `first` holds the bytes already read after the start tag, and `in` supplies the rest. The
    // result is true only when the closing sheetData tag is reached. On false, cells may already
    // have gone to the sink; SheetCells has counted them.
    bool scan(std::string_view element, std::string_view first, PartInput& in) override {
        if (element != "sheetData") return false;  // a prefixed sheetData has prefixed rows
        in_ = &in;
        // Room for the bytes given, one full chunk after them, and the kEnd byte.
        buf_.resize(first.size() + PartInput::kChunkBytes + 1);
        std::memcpy(buf_.data(), first.data(), first.size());
        len_ = first.size();
        pos_ = 0;
        buf_[len_] = kEnd;
        Tag& t = tags_[0];
        for (;;) {
            if (!nextTag(t)) return false;
            // An end tag at this level must close sheetData; another one means the markup is not
            // what the scanner takes.
            if (t.end) return same(t.name, "sheetData");
            if (!same(t.name, "row") || !row(t)) return false;
        }
    }

private:
    // The longest tag or text the scanner takes; longer ones are left to expat.
    static constexpr std::size_t kMaxTokenBytes = std::size_t{1} << 20;
    // The most attributes of one element the scanner takes.
    static constexpr std::size_t kMaxAttributes = 16;
    // The longest entity or character reference between '&' and ';'.
    static constexpr std::size_t kMaxReferenceBytes = 10;

    struct Attribute {
        std::string_view name, value;
    };
    // One tag; its views point into buf_ until more is read.
    struct Tag {
        std::string_view name;
        bool end = false;    // </name>
        bool empty = false;  // <name/>
        std::array<Attribute, kMaxAttributes> atts;
        std::size_t count = 0;
    };

    // Byte classes, one bit each.
    static constexpr std::uint8_t kSpace = 1;      // XML white space
    static constexpr std::uint8_t kNameStart = 2;  // first byte of a name the scanner takes (ASCII only)
    static constexpr std::uint8_t kName = 4;       // later bytes of such a name
    static constexpr std::uint8_t kPlain = 8;      // text byte passed on as it is
    static constexpr std::uint8_t kValue = 16;     // attribute value byte taken as it is
    // Built at compile time. 'a' gets plain, value, name start and name (8 + 16 + 2 + 4 = 30), a
    // space 8 + 16 + 1 = 25, and '<' ends with 0. Control and non-ASCII bytes are neither plain
    // nor value, which sends text containing them to appendText and makes parseTag refuse them in
    // attributes.
    static constexpr std::array<std::uint8_t, 256> kClasses = [] {
        std::array<std::uint8_t, 256> c{};
        for (int ch = 0x20; ch < 0x7F; ++ch) c[ch] = kPlain | kValue;
        // ']' is held back because "]]>" may not occur in text, which needs a look at the bytes
        // that follow.
        for (char ch : {'<', '&', ']'}) c[static_cast<unsigned char>(ch)] &= ~kPlain;
        for (char ch : {'<', '&', '"', '\''}) c[static_cast<unsigned char>(ch)] &= ~kValue;
        // Tab, line feed and carriage return are space but not value bytes: XML normalises them
        // inside attribute values, and the scanner hands values on unchanged.
        for (char ch : {' ', '\t', '\n', '\r'}) c[static_cast<unsigned char>(ch)] |= kSpace;
        for (int ch = 'a'; ch <= 'z'; ++ch) c[ch] |= kNameStart | kName;
        for (int ch = 'A'; ch <= 'Z'; ++ch) c[ch] |= kNameStart | kName;
        for (int ch = '0'; ch <= '9'; ++ch) c[ch] |= kName;
        for (char ch : {'_', ':'}) c[static_cast<unsigned char>(ch)] |= kNameStart | kName;
        for (char ch : {'-', '.'}) c[static_cast<unsigned char>(ch)] |= kName;
        return c;
    }();
    // Stored after the bytes held; in no class, so it ends every run.
    static constexpr char kEnd = '\0';
    // The cast matters where char is signed: a byte from 0x80 up would give a negative index.
    static std::uint8_t classOf(char ch) { return kClasses[static_cast<unsigned char>(ch)]; }
    static bool same(std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
    }

    // Reads one row up to its end tag. `t` was filled by the caller, and its views go stale once
    // more of the part is read, so its attributes are used before the first cell is fetched.
    bool row(const Tag& t) {
        std::string_view r;
        bool hasR = false;
        for (std::size_t i = 0; i < t.count; ++i) {
            const std::string_view n = t.atts[i].name;
            if (same(n, "r"))
                r = t.atts[i].value, hasR = true;
            else if (n.ends_with(":r"))
                return false;  // expat's handler takes any prefix here
        }
        cells_.startRow(hasR ? &r : nullptr);
        if (t.empty) return true;
        Tag& c = tags_[1];
        for (;;) {
            // The exact spelling is tried first because it is cheaper than parsing a tag. Variants
            // such as "</row >", or a tag cut off by the end of the buffer, go through nextTag.
            if (literal("</row>")) return true;
            if (!nextTag(c)) return false;
            if (c.end) return same(c.name, "row");
            if (!same(c.name, "c") || !cell(c)) return false;
        }
    }

    bool cell(const Tag& t) {
        // These point into the tag, whose views point into `buf_`. startCell must take them before
        // another tag is read, since that can move the buffer.
        const std::string_view* ref = nullptr;
        const std::string_view* type = nullptr;
        for (std::size_t i = 0; i < t.count; ++i) {
            if (same(t.atts[i].name, "r"))
                ref = &t.atts[i].value;
            else if (same(t.atts[i].name, "t"))
                type = &t.atts[i].value;
        }
        cells_.startCell(ref, type);
        if (t.empty) {
            cells_.endCell();
            return true;
        }
        Tag& child = tags_[2];
        for (;;) {
            // The usual shape first, as it is written: <v>...</v></c>.
            if (literal("<v>")) {
                // startValue() runs before the text is read, so <v></v> counts as a value that is
                // present but empty.
                if (!leaf("v", cells_.startValue())) return false;
                continue;
            }
            if (literal("</c>")) {
                cells_.endCell();
                return true;
            }
            if (!nextTag(child)) return false;
            if (child.end) {
                if (!same(child.name, "c")) return false;
                cells_.endCell();
                return true;
            }
            if (same(child.name, "v")) {
                std::string& v = cells_.startValue();
                if (!child.empty && !leaf("v", v)) return false;
            } else if (same(child.name, "f")) {
                // The formula is not used, but it still goes through leaf() so that damaged or
                // nested markup makes the scanner give up instead of being passed over.
                skipped_.clear();
                if (!child.empty && !leaf("f", skipped_)) return false;
            } else if (same(child.name, "is")) {
                cells_.startInline();
                if (!child.empty && !inlineString()) return false;
            } else {
                return false;
            }
        }
    }

    // Takes the <t> children of an <is> and joins their text in the same buffer, as the expat
    // handler does.
    bool inlineString() {
        Tag& t = tags_[3];
        for (;;) {
            if (!nextTag(t)) return false;
            if (t.end) return same(t.name, "is");
            if (!same(t.name, "t")) return false;  // rich text runs and phonetic runs go to expat
            if (!t.empty && !leaf("t", cells_.inlineText())) return false;
        }
    }

    // Takes `s` when it comes next, after white space.
    bool literal(std::string_view s) {
        while (classOf(buf_[pos_]) & kSpace) ++pos_;
        // Looks only at bytes already held. A token cut off by the end of the buffer gives false
        // with nothing but white space consumed, and the nextTag call that follows in the callers
        // reads on and parses it in full.
        if (len_ - pos_ < s.size() || std::memcmp(buf_.data() + pos_, s.data(), s.size()) != 0) return false;
        pos_ += s.size();
        return true;
    }

    // The text content of an element whose start tag was read, up to its end tag.
    bool leaf(std::string_view name, std::string& out) {
        // Text made of plain bytes up to '<' is copied in one piece. If another byte or the end of
        // the buffer stops the run, the text is first completed by find() and then converted by
        // appendText. find() may move the bytes and change `pos_`, so `i` is taken afresh from it.
        std::size_t i = pos_;
        while ((classOf(buf_[i]) & kPlain)) ++i;
        if (i < len_ && buf_[i] == '<') {
            out.append(buf_.data() + pos_, i - pos_);
        } else {
            if (!find('<', i) || !appendText(std::string_view(buf_.data() + pos_, i - pos_), out)) return false;
        }
        pos_ = i;
        const char* b = buf_.data() + pos_;
        // The usual end tag is compared directly; for "v" that is the 4 bytes of "</v>".
        if (len_ - pos_ >= name.size() + 3 && b[0] == '<' && b[1] == '/' &&
            std::memcmp(b + 2, name.data(), name.size()) == 0 && b[name.size() + 2] == '>') {
            pos_ += name.size() + 3;
            return true;
        }
        // An end tag that is split between chunks or contains white space is parsed in full. A
        // start tag here means a nested element, and the scanner gives up.
        Tag& t = tags_[4];
        return readTag(t) && t.end && same(t.name, name);
    }

    // The next tag, after nothing but white space.
    bool nextTag(Tag& t) {
        std::size_t i = pos_;
        while ((classOf(buf_[i]) & kSpace)) ++i;
        // The held bytes ended within white space. find() reads on to the next '<', and since the
        // bytes may have moved, everything from `pos_` up to it is checked again.
        if (i == len_) {
            if (!find('<', i)) return false;
            for (std::size_t k = pos_; k < i; ++k)
                if (!(classOf(buf_[k]) & kSpace)) return false;
        } else if (buf_[i] != '<') {
            return false;
        }
        pos_ = i;
        return readTag(t);
    }

    // More means the held bytes ended inside the tag; Refused means that reading on would not
    // help.
    enum class Got { Tag, More, Refused };

    // The tag that starts at pos_, reading more of the part when it runs past
    // what is held.
    bool readTag(Tag& t) {
        // After more is read the tag is parsed again from its start, because readMore moves the
        // bytes and leaves the views of the first attempt pointing at the wrong place.
        for (;;) {
            std::size_t next = 0;
            const Got got = parseTag(t, next);
            if (got == Got::Tag) {
                pos_ = next;
                return true;
            }
            if (got == Got::Refused || len_ - pos_ > kMaxTokenBytes || !readMore()) return false;
        }
    }

    // Parses the tag at pos_ ('<'); `next` is the offset after its '>'.
    // Refuses '!' and '?' (comments, CDATA, declarations, processing
    // instructions), attribute values with references, quotes, control or
    // non-ASCII characters, and duplicate attributes.
    Got parseTag(Tag& t, std::size_t& next) const {
        // The runs below need no bounds check, since the kEnd byte after the held bytes stops
        // them. Reaching i == n means the bytes ran out; a zero byte in the part itself stops a
        // run before n and is refused. `pos_` is left to readTag.
        const char* b = buf_.data();
        const std::size_t n = len_;
        std::size_t i = pos_ + 1;
        // Tags are reused, so what the last parse left is reset first.
        t.count = 0;
        t.end = t.empty = false;
        if (i < n && b[i] == '/') {
            t.end = true;
            ++i;
        }
        if (i == n) return Got::More;
        if (!(classOf(b[i]) & kNameStart)) return Got::Refused;
        const std::size_t nameFrom = i;
        while ((classOf(b[i]) & kName)) ++i;
        t.name = std::string_view(b + nameFrom, i - nameFrom);
        for (;;) {
            const std::size_t spaceFrom = i;
            while ((classOf(b[i]) & kSpace)) ++i;
            if (i == n) return Got::More;
            if (b[i] == '>') {
                next = i + 1;
                return Got::Tag;
            }
            if (b[i] == '/') {
                if (i + 1 == n) return Got::More;
                if (t.end || b[i + 1] != '>') return Got::Refused;
                t.empty = true;
                next = i + 2;
                return Got::Tag;
            }
            // An attribute must be set off by white space, and an end tag may have none. `<c
            // r="A1" t="s">` yields the name "c" and two attributes, with `next` just after the
            // '>'.
            if (i == spaceFrom || t.end || !(classOf(b[i]) & kNameStart)) return Got::Refused;
            const std::size_t attFrom = i;
            while ((classOf(b[i]) & kName)) ++i;
            const std::string_view name(b + attFrom, i - attFrom);
            while ((classOf(b[i]) & kSpace)) ++i;
            if (i == n) return Got::More;
            if (b[i] != '=') return Got::Refused;
            ++i;
            while ((classOf(b[i]) & kSpace)) ++i;
            if (i == n) return Got::More;
            const char quote = b[i];
            if (quote != '"' && quote != '\'') return Got::Refused;
            const std::size_t valueFrom = ++i;
            while ((classOf(b[i]) & kValue)) ++i;
            if (i == n) return Got::More;
            // The byte that ended the value must be the opening quote. A value containing the
            // other kind of quote stops early and is refused, as is a tag with a 17th attribute.
            if (b[i] != quote || t.count == kMaxAttributes) return Got::Refused;
            const std::string_view value(b + valueFrom, i - valueFrom);
            ++i;
            for (std::size_t k = 0; k < t.count; ++k)
                if (same(t.atts[k].name, name)) return Got::Refused;  // expat's error
            t.atts[t.count++] = {name, value};
        }
    }

    // Appends character data as expat would pass it on (line ends normalised,
    // references replaced); false for anything it does not take for certain.
    static bool appendText(std::string_view raw, std::string& out) {
        // Copies the leading run that needs no conversion in one piece; the loop after it handles
        // the remaining bytes one case at a time. There is no test for '<' because leaf() cuts the
        // text before the first one.
        std::size_t i = 0;
        while (i < raw.size()) {
            const auto ch = static_cast<unsigned char>(raw[i]);
            if (ch < 0x20 || ch >= 0x7F || ch == '&' || ch == ']') break;
            ++i;
        }
        out.append(raw.data(), i);
        while (i < raw.size()) {
            const auto ch = static_cast<unsigned char>(raw[i]);
            if (ch == '&') {
                const std::size_t semi = raw.find(';', i);
                // The bound leaves room for the longest character written without leading zeros,
                // "#x10FFFF" with 8 bytes.
                if (semi == std::string_view::npos || semi - i - 1 > kMaxReferenceBytes) return false;
                if (!appendReference(raw.substr(i + 1, semi - i - 1), out)) return false;
                i = semi + 1;
            } else if (ch == '\r') {
                // "\r\n" and a lone "\r" both become "\n". The text is complete up to the next
                // '<', so a pair is not split between two chunks.
                out.push_back('\n');
                i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
            } else if (ch == ']' && raw.substr(i, 3) == "]]>") {
                return false;
            } else if (ch < 0x20 && ch != '\t' && ch != '\n') {
                return false;
            } else if (ch >= 0x80) {
                const std::size_t len = utf8Length(raw.substr(i));
                if (len == 0) return false;
                out.append(raw.data() + i, len);
                i += len;
            } else {
                // Reached by ASCII characters, tabs, line feeds and a ']' that does not start
                // "]]>".
                out.push_back(static_cast<char>(ch));
                ++i;
            }
        }
        return true;
    }

    // The five predefined entities and character references.
    static bool appendReference(std::string_view name, std::string& out) {
        if (name == "lt")
            out.push_back('<');
        else if (name == "gt")
            out.push_back('>');
        else if (name == "amp")
            out.push_back('&');
        else if (name == "quot")
            out.push_back('"');
        else if (name == "apos")
            out.push_back('\'');
        else if (name.size() >= 2 && name[0] == '#') {
            // XML allows only a lowercase x here. "&#x41;" and "&#65;" both give 'A', while in
            // "&#X41;" the X is no digit and the reference is refused.
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t cp = 0;
            // The end pointer must reach the last digit, and a value too large for 32 bits comes
            // back as an error.
            const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) return false;
            // The character range of XML 1.0: zero, most control characters, surrogates, U+FFFE
            // and U+FFFF are refused even when written as references. A carriage return written as
            // one is kept and not turned into a line feed.
            const bool isChar = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                                (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
            if (!isChar) return false;
            workbook::appendUtf8(out, cp);
        } else {
            return false;
        }
        return true;
    }

    // The length of the well-formed UTF-8 sequence of an XML character at the
    // start of `s` (U+FFFE and U+FFFF are not characters), or 0.
    static std::size_t utf8Length(std::string_view s) {
        // Positions past the end read as 0, which is no continuation byte, so a sequence that is
        // cut short fails without further length checks.
        auto byte = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
        auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return byte(i) >= lo && byte(i) <= hi;
        };
        const unsigned b0 = byte(0);
        // 0xC0 and 0xC1 could only start overlong forms of ASCII characters, so two-byte sequences
        // begin at 0xC2.
        if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
        if (b0 >= 0xE0 && b0 <= 0xEF) {
            // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F
            // would encode a surrogate.
            const bool ok = b0 == 0xE0 ? cont(1, 0xA0) : b0 == 0xED ? cont(1, 0x80, 0x9F) : cont(1);
            if (!ok || !cont(2)) return 0;
            if (b0 == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE) return 0;
            return 3;
        }
        if (b0 >= 0xF0 && b0 <= 0xF4) {
            // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F
            // would pass U+10FFFF.
            const bool ok = b0 == 0xF0 ? cont(1, 0x90) : b0 == 0xF4 ? cont(1, 0x80, 0x8F) : cont(1);
            return ok && cont(2) && cont(3) ? 4 : 0;
        }
        return 0;
    }

    // Finds `ch` at or after pos_, reading more of the part as needed; false
    // at the end of the part or beyond kMaxTokenBytes.
    bool find(char ch, std::size_t& at) {
        std::size_t from = pos_;
        for (;;) {
            if (const void* p = std::memchr(buf_.data() + from, ch, len_ - from)) {
                at = static_cast<std::size_t>(static_cast<const char*>(p) - buf_.data());
                return true;
            }
            // After readMore the kept bytes start at 0, so `pos_ + held` is where the new ones
            // begin and the search does not repeat the old ones.
            const std::size_t held = len_ - pos_;
            if (held > kMaxTokenBytes || !readMore()) return false;
            from = pos_ + held;
        }
    }

    // Drops the bytes before pos_ and appends the next chunk of the part.
    bool readMore() {
        // Offsets and views into `buf_` taken before this call are stale afterwards: the kept
        // bytes move to the front and the buffer may be reallocated. Callers keep only what is
        // relative to `pos_`.
        if (eof_) return false;
        std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
        // Keeps room for a whole chunk and kEnd after the bytes held, which grow while a long
        // token is being collected.
        if (buf_.size() < len_ + PartInput::kChunkBytes + 1) buf_.resize(len_ + PartInput::kChunkBytes + 1);
        const std::size_t n = in_->read(buf_.data() + len_);
        // A read of 0 bytes is the end of the part; it is remembered so that the input is not read
        // again.
        if (n == 0) eof_ = true;
        len_ += n;
        buf_[len_] = kEnd;
        return n > 0;
    }

    SheetCells& cells_;
    PartInput* in_ = nullptr;
    std::vector<char> buf_;    // bytes read and not yet consumed: [pos_, len_), then kEnd
    // scan() uses entry 0, row() 1, cell() 2, inlineString() 3 and leaf() 4, so reading a child
    // does not overwrite the tag of a level above.
    std::array<Tag, 5> tags_;  // one for each level of nesting, reused
    std::size_t len_ = 0, pos_ = 0;
    bool eof_ = false;
    std::string skipped_;  // formula text, checked and dropped
};

// Passes on all but the first `skip` cells: the second, expat-only parse of a
// part whose scan gave up after handing on some cells.
class SkipFirstCells : public CellSink {
public:
    // If the scan passed on 500 cells before it gave up, the first 500 of the new parse are
    // swallowed and the 501st is the next the sink sees. This depends on both parsers producing
    // the same cells in the same order up to that point.
    SkipFirstCells(CellSink& sink, std::uint64_t skip) : sink_(sink), skip_(skip) {}
    void cell(const RawCell& c) override {
        if (skip_ > 0)
            --skip_;
        else
            sink_.cell(c);
    }
    // The row count is not held back, so after a scan that gave up the sink may receive it a
    // second time.
    void expectRows(std::size_t rows) override { sink_.expectRows(rows); }

private:
    CellSink& sink_;
    std::uint64_t skip_;
};

}  // namespace

// Takes a date, a date with a time, or a time alone, which gives a fraction of a day.
// 2024-01-01T12:00 becomes 45292.5 in the 1900 system. `serial` is written only on success.
bool isoDateToSerial(std::string_view s, bool date1904, double& serial) {
    // Reads exactly `digits` digits and advances `i` past them; a shorter or longer field makes
    // the parse fail here or at the separator after it.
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
    // A '-' at index 4 marks a date; a time such as 12:30:00 has none there. The length test makes
    // the ten characters read below available.
    if (s.size() >= 10 && s[4] == '-') {
        if (!num(i, 4, y) || s[i++] != '-' || !num(i, 2, mo) || s[i++] != '-' || !num(i, 2, d)) return false;
        if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
        // Days from the civil date (proleptic Gregorian).
        const int yy = y - (mo <= 2);
        // Years are counted from March, so January and February belong to the year before and the
        // leap day comes last. An era is 400 years or 146097 days; the subtraction of 399 rounds
        // down for negative years.
        const int era = (yy >= 0 ? yy : yy - 399) / 400;
        const int yoe = yy - era * 400;
        // Days since 1 March. For 1904-01-01 the year is 1903, the era 4, `yoe` 303 and `doy` 306;
        // `doe` is then 110973, and 4*146097 + 110973 - 719468 = -24107.
        const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        const long civil = static_cast<long>(era) * 146097 + doe - 719468;  // days since 1970-01-01
        // 1899-12-30 is day -25569; 1904-01-01 is day -24107.
        long rel = date1904 ? civil + 24107 : civil + 25569;
        // The 1900 system counts a day that did not exist as serial 60. So 1900-02-28, 60 days
        // after the base, becomes 59, while 1900-03-01 stays 61. The 1904 system needs no such
        // step.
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
                // Adds the fraction digit by digit, with no limit on their number: ".25" gives
                // 2*0.1 + 5*0.01.
                for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10) frac += (s[i] - '0') * scale;
            }
        }
        // Whatever follows the zone mark is skipped unread, and the clock time stays as written,
        // not converted to another zone.
        if (i < s.size() && (s[i] == 'Z' || s[i] == '+' || s[i] == '-')) i = s.size();  // zone ignored
        // Hour 24 and second 60 are let through, for midnight at the end of a day and for leap
        // seconds.
        if (i != s.size() || h > 24 || mi > 59 || sec > 60) return false;
        days += (h * 3600.0 + mi * 60.0 + sec + frac) / 86400.0;
    } else if (!hasDate) {
        // Nothing was left to read and there was no date: the text was empty.
        return false;
    }
    serial = days;
    return true;
}

// Parses just the parts that describe the workbook; neither the shared strings nor a worksheet is
// read.
std::vector<SheetInfo> listSheets(const std::string& path, const Limits& limits) {
    Package pkg(path, displayName(path), limits);
    WorkbookInfo info = readWorkbookInfo(pkg);
    std::vector<SheetInfo> out;
    out.reserve(info.sheets.size());
    for (auto& s : info.sheets) out.push_back(std::move(s.info));
    return out;
}

// Finds the sheet, loads the shared strings, then streams the worksheet into `sink`. With the fast
// parser the scanner goes first; if it declines, expat parses the part from the start and the
// cells already delivered are skipped. Throws WorkbookError when the sheet or its part is missing.
void readSheet(const std::string& path, const std::string& sheetName, CellSink& sink, const Limits& limits,
               SheetParser parser) {
    Package pkg(path, displayName(path), limits);
    const WorkbookInfo info = readWorkbookInfo(pkg);
    const WorkbookInfo::Sheet* sheet = nullptr;
    // Names are compared exactly, including case, and the first of two equal names is taken.
    for (const auto& s : info.sheets)
        if (s.info.name == sheetName) {
            sheet = &s;
            break;
        }
    if (!sheet) throw WorkbookError(pkg.display() + ": the sheet \"" + sheetName + "\" is not in this workbook");
    SharedStrings sst(pkg.display(), info.sharedStringsPart, limits.maxSharedTextBytes);
    if (!info.sharedStringsPart.empty()) pkg.parse(info.sharedStringsPart, sst);
    // Needed even when the workbook has no shared strings.
    sst.finish();
    const std::string missing = pkg.display() + ": the zip package is damaged (" + sheet->part + " is missing)";
    // Stays 0 when the fast path is not used, so the parse below then skips nothing.
    std::uint64_t passedOn = 0;
    if (parser == SheetParser::Fast) {
        SheetCells cells(sst, sink, info.date1904);
        SheetHandler handler(cells, true);
        SheetDataScanner scanner(cells);
        switch (pkg.parse(sheet->part, handler, scanner)) {
        case Package::Outcome::Missing: throw WorkbookError(missing);
        case Package::Outcome::Parsed: return;
        // Only the count survives from the first attempt. Its SheetCells and handler stopped in
        // the middle of the part, so new ones are made below.
        case Package::Outcome::ScannerDeclined: passedOn = cells.emitted(); break;
        }
    }
    SkipFirstCells rest(sink, passedOn);
    SheetCells cells(sst, rest, info.date1904);
    // With false, the sheet data is not offered to a scanner again, and expat delivers the part to
    // the handler itself.
    SheetHandler handler(cells, false);
    if (!pkg.parse(sheet->part, handler)) throw WorkbookError(missing);
}

std::vector<SheetInfo> listSheets(const std::string& path) { return listSheets(path, Limits{}); }

void readSheet(const std::string& path, const std::string& sheetName, CellSink& sink) {
    readSheet(path, sheetName, sink, Limits{});
}

}  // namespace velorin::workbook::xlsx
