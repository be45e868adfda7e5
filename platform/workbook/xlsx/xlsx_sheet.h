// The cells of an .xlsx worksheet part: what its rows and cells mean
// (SheetCells, shared by the expat handler and the fast scanner) and the
// expat handler of the part (SheetHandler). SheetCells is defined here, in
// the header, so that both parsers' per-cell calls inline.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/workbook/base/cell_sink.h"
#include "platform/workbook/base/cell_values.h"
#include "platform/workbook/base/limits.h"
#include "platform/workbook/package/xml_stream.h"
#include "platform/workbook/xlsx/xlsx_ooxml.h"
#include "platform/workbook/xlsx/xlsx_reader.h"
#include "platform/workbook/xlsx/xlsx_shared_strings.h"

namespace velorin::workbook::xlsx {

// The most rows and columns a worksheet can have: a sheet's.
constexpr std::uint32_t kMaxRows = kMaxSheetRows;
constexpr std::uint32_t kMaxCols = kMaxSheetColumns;

// "AB12" -> column 27, row 11 (from 0). Returns false for anything else.
inline bool parseRef(std::string_view s, std::uint32_t& row, std::uint32_t& col, bool& colValid) {
    std::uint32_t c = 0;
    int letters = 0;
    colValid = false;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        char ch = s[i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z') break;
        if (++letters > 3) return false;
        c = c * 26 + static_cast<std::uint32_t>(ch - 'A' + 1);
    }
    if (letters == 0 || c > kMaxCols) return false;
    col = c - 1;
    colValid = true;
    if (i < s.size() && s[i] == '$') ++i;
    std::uint32_t r = 0;
    int digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (++digits > 7) return false;
        r = r * 10 + static_cast<std::uint32_t>(s[i] - '0');
    }
    if (i != s.size() || digits == 0 || r == 0 || r > kMaxRows) return false;
    row = r - 1;
    return true;
}

// The most text one cell may hold, and what a cell beyond it names.
struct CellTextBound {
    std::uint64_t maxBytes;
    std::string display;  // the file's name
    std::string part;     // the worksheet part
    [[noreturn]] void fail() const;
};

enum class CellType : std::uint8_t { Number, Shared, Boolean, Error, String, Inline, Date };

inline CellType typeOf(std::string_view t) {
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
    SheetCells(const SharedStrings& sst, CellSink& sink, bool date1904, const CellTextBound& bound)
        : sst_(sst), sink_(sink), date1904_(date1904), bound_(bound) {
        v_.reserve(64);
        inline_.reserve(64);
    }
    const CellTextBound& textBound() const { return bound_; }

    // A <row>, with its r attribute (null when it has none).
    void startRow(const std::string_view* r) {
        colCounter_ = -1;
        if (!r) {
            // The row after the one before, whatever that one's reference was.
            rowValid_ = rowCounter_ + 1 < kMaxRows;
            ++rowCounter_;
            return;
        }
        std::uint32_t v = 0;
        const auto [ptr, ec] = std::from_chars(r->data(), r->data() + r->size(), v);
        rowValid_ = ec == std::errc() && ptr == r->data() + r->size() && v >= 1 && v <= kMaxRows;
        rowCounter_ = rowValid_ ? v - 1 : rowCounter_ + 1;
    }

    // A <row> whose r attribute was read as a valid row number (from 1).
    void startRowNumber(std::uint32_t number) {
        colCounter_ = -1;
        rowValid_ = true;
        rowCounter_ = number - 1;
    }

    // A <c>, with its r and t attributes (null when absent).
    void startCell(const std::string_view* ref, const std::string_view* type) {
        hasV_ = hasIs_ = false;
        type_ = type ? typeOf(*type) : CellType::Number;
        if (ref) {
            bool colValid;
            std::uint32_t r = 0, c = 0;
            cellValid_ = parseRef(*ref, r, c, colValid);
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

    // A <v>: its text is to be appended to the string returned.
    std::string& startValue() {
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

    // The value `raw` of a plain cell of type `type` into `c`: a number, or a
    // shared string's index; false for any other type or a value it is not.
    bool plainValue(CellType type, std::string_view raw, RawCell& c) const {
        if (type == CellType::Number) return parseNumber(raw, c.number);
        if (type != CellType::Shared) return false;
        const std::string_view digits = trimmed(raw);
        std::uint64_t index = 0;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (ec != std::errc() || ptr != digits.data() + digits.size() || index >= sst_.size()) return false;
        c.kind = RawKind::Text;
        c.text = sst_.at(index);
        c.sharedIndex = index < RawCell::kNoSharedIndex ? static_cast<std::uint32_t>(index) : RawCell::kNoSharedIndex;
        return true;
    }

    // A whole cell whose content is one <v> holding `raw` as the file has it
    // (no reference or line end in it needs decoding), its reference read as
    // valid (row and column from 0) and its type `type`: taken, as
    // startCell() and endCell() would take it, when its type reads the value
    // as a number or a shared string's index, straight from the part's bytes;
    // false, with nothing done, for anything else.
    bool plainCellAt(std::uint32_t row, std::uint32_t col, CellType type, std::string_view raw) {
        RawCell c;
        if (!plainValue(type, raw, c)) return false;
        hasV_ = hasIs_ = false;
        type_ = type;
        cellValid_ = true;
        colCounter_ = col;
        cellRow_ = c.row = row;
        cellCol_ = c.col = col;
        if (c.kind != RawKind::Text || !c.text.empty()) emit(c);
        return true;
    }

    // The </c>: the cell goes to the sink, unless it is empty or unreadable.
    void endCell() {
        if (!cellValid_) return;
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
            if (ec != std::errc() || ptr != t.data() + t.size() || index >= sst_.size()) return;
            c.kind = RawKind::Text;
            c.text = sst_.at(index);
            c.sharedIndex =
                index < RawCell::kNoSharedIndex ? static_cast<std::uint32_t>(index) : RawCell::kNoSharedIndex;
            if (!c.text.empty()) emit(c);
            return;
        }
        case CellType::Boolean: {
            if (!hasV_) return;
            const std::string_view t = trimmed(v_);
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
            if (isoDateToSerial(v_, kOfficeOpenXmlDate, date1904_ ? DateSystem::Serial1904 : DateSystem::Serial1900, c.number))
                emit(c);
            else
                emitText(v_);
            return;
        }
    }

    // Cells passed to the sink so far.
    std::uint64_t emitted() const { return emitted_; }
    void expectRows(std::size_t rows) { sink_.expectRows(rows); }

private:
    void emit(const RawCell& c) {
        ++emitted_;
        sink_.cell(c);
    }
    void emitText(std::string& s) {
        decodeEscapes(s);
        if (s.empty()) return;
        emit(RawCell{cellRow_, cellCol_, RawKind::Text, 0.0, s});
    }

    const SharedStrings& sst_;
    CellSink& sink_;
    bool date1904_;
    const CellTextBound& bound_;
    bool hasV_ = false, hasIs_ = false;
    bool rowValid_ = true, cellValid_ = false;
    std::int64_t rowCounter_ = -1, colCounter_ = -1;
    std::uint32_t cellRow_ = 0, cellCol_ = 0;
    CellType type_ = CellType::Number;
    std::string v_, inline_;
    std::uint64_t emitted_ = 0;
};

// The worksheet part through expat. With `handOffData`, the content of
// <sheetData> is offered to a content scanner.
class SheetHandler : public xml::XmlHandler {
public:
    SheetHandler(SheetCells& cells, bool handOffData) : cells_(cells), handOffData_(handOffData) {}

    void start(std::string_view name, const char** atts) override;
    void end(std::string_view name) override;
    void text(const char* s, int len) override {
        if (!capture_) return;
        const auto n = static_cast<std::size_t>(len);
        if (capture_->size() + n > cells_.textBound().maxBytes) cells_.textBound().fail();
        capture_->append(s, n);
    }

private:
    void dimension(const char** atts);
    void startCell(const char** atts);

    SheetCells& cells_;
    bool handOffData_;
    bool inData_ = false, inCell_ = false, inIs_ = false;
    int phonetic_ = 0;
    std::string* capture_ = nullptr;
};

// Streams the worksheet `part` into `sink`: by the fast scanner with expat
// as its fallback, or by expat alone. Throws WorkbookError.
void readSheetPart(const package::ZipPackage& pkg, const std::string& part, const SharedStrings& sst, bool date1904,
                   std::uint64_t maxTextBytes, CellSink& sink, SheetParser parser);

}  // namespace velorin::workbook::xlsx
