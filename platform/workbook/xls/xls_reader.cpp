// The .xls reader: BIFF8 (Excel 97-2003) and BIFF5 (Excel 5.0/95) record
// streams. The workbook globals give the code page, the shared string table
// and the sheet list (BOUNDSHEET records with each sheet's stream offset); a
// sheet's substream gives its cells.
//
// Every length and index read from the file is checked against the data that
// is really there, so a damaged or hostile file ends in a WorkbookError or in
// fewer cells, never in a read out of bounds or an allocation the file's size
// does not justify.
#include "platform/workbook/xls/xls_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/workbook/table/text_pool.h"
#include "platform/workbook/xls/xls_compound.h"
#include "platform/workbook/xls/xls_records.h"
#include "platform/workbook/xls/xls_text.h"

namespace velorin::workbook::xls {

namespace {

// Record types of the globals and of a sheet's cells.
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kCodepage = 0x0042;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kMulBlank = 0x00BE;
constexpr std::uint16_t kRString = 0x00D6;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kFormula3 = 0x0206;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kArray = 0x0221;
constexpr std::uint16_t kTable = 0x0236;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kFormula4 = 0x0406;
constexpr std::uint16_t kSharedFormula = 0x04BC;

// BIFF8 and BIFF5 sheets have at most 256 columns; a cell beyond is damage.
constexpr std::uint32_t kMaxColumns = 256;

struct SheetEntry {
    std::string name;
    std::string rawName;  // BIFF5: the name's bytes, decoded once the code page is known
    bool hidden = false;
    bool worksheet = false;
    std::uint32_t offset = 0;
};

struct Globals {
    int biff = 8;  // 8 or 5
    std::uint16_t codepage = 1252;
    std::vector<SheetEntry> sheets;
    TextPool sst;  // the shared strings, each text once
};

const char* versionName(std::uint16_t bofType, std::uint16_t version) {
    switch (bofType >> 8) {
    case 0x00: return "Excel 2.x";
    case 0x02: return "Excel 3.0";
    case 0x04: return "Excel 4.0";
    default: break;
    }
    // A BIFF5/8 BOF whose version field names an older version, as some
    // third-party writers produce.
    switch (version) {
    case 0x0000:
    case 0x0007:
    case 0x0200: return "Excel 2.x";
    case 0x0300: return "Excel 3.0";
    case 0x0400: return "Excel 4.0";
    default: return nullptr;
    }
}

std::string hex4(unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) s.push_back(digits[(v >> shift) & 0xF]);
    return s;
}

// Tells the BIFF version from the stream's first record; only BIFF5 and BIFF8
// are read.
int biffVersion(const Record& bof, const WorkbookFile& file) {
    if (!isAnyBof(bof.type) || bof.data.size() < 4)
        file.fail("the workbook stream is damaged (it does not begin with a BOF record)");
    std::uint16_t version = u16(bof.data.data());
    std::uint16_t kind = u16(bof.data.data() + 2);
    if (bof.type == kBof) {
        if (version == 0x0600) return 8;
        if (version == 0x0500) return 5;
    }
    const char* name = versionName(bof.type, version);
    if (!name) file.fail("this workbook has an unknown BIFF version (" + hex4(version) + "), an unsupported version");
    // BIFF4 has workbooks (substream kind 0x0100); BIFF2 to 4 otherwise hold one sheet.
    std::string what = (bof.type >> 8) == 0x04 && kind == 0x0100 ? "workbook" : "worksheet";
    file.fail(std::string("this is an ") + name + " " + what +
              ", an unsupported version (save it as .xlsx or as Excel 97-2003 .xls)");
}

// The string of a LABEL or RSTRING record from `at` on (BIFF8: unicode
// string with a two-byte count; BIFF5: count and code-page bytes).
bool cellString(Bytes data, std::size_t at, int biff, CodepageDecoder& cp, std::string& out) {
    out.clear();
    if (data.size() < at + 2) return false;
    if (biff == 5) {
        std::size_t cch = u16(data.data() + at);
        std::size_t avail = data.size() - at - 2;
        std::string_view bytes(reinterpret_cast<const char*>(data.data() + at + 2), std::min(cch, avail));
        out = cp.decode(bytes);
        return true;
    }
    SegmentReader r({data.subspan(at)});
    std::u16string units;
    // A string cut short by the record's end still gives the characters present.
    if (!r.unicodeString(true, units) && units.empty()) return false;
    appendUtf8(out, units);
    return true;
}

void readSst(SegmentReader r, TextPool& sst) {
    std::uint32_t total, unique;
    if (!r.u32le(total) || !r.u32le(unique)) return;
    // Each string takes at least three bytes of the record, so the data
    // present bounds the number of strings whatever the count claims.
    std::u16string units;
    std::string text;
    for (std::uint32_t i = 0; i < unique; ++i) {
        bool whole = r.unicodeString(true, units);
        if (!whole && units.empty()) break;
        text.clear();
        appendUtf8(text, units);
        sst.add(text);
        if (!whole) break;
    }
}

Globals readGlobals(Bytes stream, const WorkbookFile& file, bool wantStrings) {
    Globals g;
    RecordCursor cur(stream, 0, file);
    Record r;
    if (!cur.next(r)) file.fail("the workbook stream is empty or damaged");
    g.biff = biffVersion(r, file);
    while (cur.next(r)) {
        if (r.type == kEof || r.type == kBof) break;
        const std::uint8_t* d = r.data.data();
        std::size_t n = r.data.size();
        switch (r.type) {
        case kFilePass: file.fail(kEncryptedWorkbook);
        case kCodepage:
            if (n >= 2) g.codepage = u16(d);
            break;
        case kBoundSheet: {
            if (n < 7) break;
            SheetEntry e;
            e.offset = u32(d);
            e.hidden = (d[4] & 0x03) != 0;
            e.worksheet = d[5] == 0x00;
            std::size_t cch = d[6];
            if (g.biff == 8) {
                if (n < 8) break;
                bool wide = (d[7] & 0x01) != 0;
                std::size_t avail = (n - 8) / (wide ? 2 : 1);
                std::u16string units;
                for (std::size_t i = 0; i < std::min(cch, avail); ++i)
                    units.push_back(wide ? static_cast<char16_t>(u16(d + 8 + 2 * i)) : static_cast<char16_t>(d[8 + i]));
                appendUtf8(e.name, units);
            } else {
                e.rawName.assign(reinterpret_cast<const char*>(d + 7), std::min(cch, n - 7));
            }
            g.sheets.push_back(std::move(e));
            break;
        }
        case kSst:
            if (wantStrings && g.biff == 8) readSst(SegmentReader(cur.withContinues(r)), g.sst);
            break;
        default: break;
        }
    }
    if (g.biff == 5) {
        CodepageDecoder cp(g.codepage);
        for (auto& e : g.sheets) e.name = cp.decode(e.rawName);
    }
    return g;
}

const char* errorText(std::uint8_t code, std::string& scratch) {
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: scratch = "#ERR" + std::to_string(code) + "!"; return scratch.c_str();
    }
}

double rkValue(std::uint32_t rk) {
    double v;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

// Hands the cells of one sheet substream to the sink.
class SheetWalker {
public:
    SheetWalker(const Globals& g, CellSink& sink) : g_(g), sink_(sink), cp_(g.codepage) {}

    void walk(RecordCursor& cur) {
        Record r;
        int depth = 1;  // charts embedded in the sheet are nested BOF...EOF substreams
        while (cur.next(r)) {
            if (isAnyBof(r.type)) {
                ++depth;
                continue;
            }
            if (r.type == kEof) {
                if (--depth == 0) break;
                continue;
            }
            if (depth == 1) record(cur, r);
        }
    }

private:
    // A number, or a boolean as 0 or 1.
    void number(std::uint32_t row, std::uint32_t col, double v, RawKind kind = RawKind::Number) {
        if (col >= kMaxColumns) return;
        RawCell c;
        c.row = row;
        c.col = col;
        c.kind = kind;
        c.number = v;
        sink_.cell(c);
    }
    void text(std::uint32_t row, std::uint32_t col, std::string_view s, RawKind kind = RawKind::Text,
              std::uint32_t sharedIndex = RawCell::kNoSharedIndex) {
        if (col >= kMaxColumns || s.empty()) return;
        RawCell c;
        c.row = row;
        c.col = col;
        c.kind = kind;
        c.text = s;
        c.sharedIndex = sharedIndex;
        sink_.cell(c);
    }
    void boolean(std::uint32_t row, std::uint32_t col, bool v) { number(row, col, v ? 1.0 : 0.0, RawKind::Boolean); }
    void error(std::uint32_t row, std::uint32_t col, std::uint8_t code) {
        std::string scratch;
        text(row, col, errorText(code, scratch), RawKind::Error);
    }

    void record(RecordCursor& cur, const Record& r) {
        const std::uint8_t* d = r.data.data();
        std::size_t n = r.data.size();
        // A string formula's text comes in the STRING record after it; shared
        // formula, array and table records may stand between them.
        if (r.type != kString && r.type != kSharedFormula && r.type != kArray && r.type != kTable &&
            r.type != kContinue)
            pendingString_.reset();
        if (n < 4) return;
        std::uint32_t row = u16(d), col = u16(d + 2);
        switch (r.type) {
        case kNumber:
            if (n >= 14) number(row, col, f64(d + 6));
            break;
        case kRk:
            if (n >= 10) number(row, col, rkValue(u32(d + 6)));
            break;
        case kMulRk: {
            // row, first column, (xf, rk) per cell, last column
            if (n < 6) break;
            std::size_t cells = (n - 6) / 6;
            for (std::size_t i = 0; i < cells; ++i)
                number(row, col + static_cast<std::uint32_t>(i), rkValue(u32(d + 4 + 6 * i + 2)));
            break;
        }
        case kLabelSst:
            if (n >= 10) {
                std::uint32_t index = u32(d + 6);
                if (index < g_.sst.size()) text(row, col, g_.sst.at(index), RawKind::Text, index);
            }
            break;
        case kLabel:
        case kRString:
            if (cellString(r.data, 6, g_.biff, cp_, scratch_)) text(row, col, scratch_);
            break;
        case kBoolErr:
            if (n >= 8) {
                if (d[7] == 0)
                    boolean(row, col, d[6] != 0);
                else
                    error(row, col, d[6]);
            }
            break;
        case kFormula:
        case kFormula3:
        case kFormula4:
            if (n >= 14) formula(row, col, d);
            break;
        case kString:
            if (pendingString_) {
                auto [prow, pcol] = *pendingString_;
                pendingString_.reset();
                formulaString(cur, r);
                text(prow, pcol, scratch_);
            }
            break;
        case kBlank:
        case kMulBlank:
        default: break;
        }
    }

    void formula(std::uint32_t row, std::uint32_t col, const std::uint8_t* d) {
        const std::uint8_t* result = d + 6;
        if (u16(result + 6) != 0xFFFF) {
            number(row, col, f64(result));
            return;
        }
        switch (result[0]) {
        case 0: pendingString_.emplace(row, col); break;  // text, in the STRING record
        case 1: boolean(row, col, result[2] != 0); break;
        case 2: error(row, col, result[2]); break;
        default: break;  // 3: the empty string; anything else: no value
        }
    }

    void formulaString(RecordCursor& cur, const Record& r) {
        scratch_.clear();
        if (g_.biff == 5) {
            cellString(r.data, 0, 5, cp_, scratch_);
            return;
        }
        SegmentReader reader(cur.withContinues(r));
        std::u16string units;
        reader.unicodeString(true, units);
        appendUtf8(scratch_, units);
    }

    const Globals& g_;
    CellSink& sink_;
    CodepageDecoder cp_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pendingString_;
    std::string scratch_;
};

// The stream loaded once; the globals read without the shared strings to
// list the sheets, and again with them on the first sheet read.
class OpenedXls final : public OpenedWorkbook {
public:
    explicit OpenedXls(const WorkbookFile& file)
        : file_(file), stream_(loadWorkbookStream(file)), globals_(readGlobals(stream_, file, false)) {
        for (std::size_t i = 0; i < globals_.sheets.size(); ++i) {
            const SheetEntry& e = globals_.sheets[i];
            if (!e.worksheet) continue;
            sheets_.push_back(SheetInfo{e.name, e.hidden});
            entries_.push_back(i);
        }
    }

    void readSheet(std::size_t index, CellSink& sink) override {
        if (!withStrings_) {
            globals_ = readGlobals(stream_, file_, true);
            withStrings_ = true;
        }
        const SheetEntry& entry = globals_.sheets.at(entries_.at(index));
        const Bytes bytes(stream_);
        RecordCursor cur(bytes, entry.offset, file_);
        Record bof;
        if (entry.offset >= bytes.size() || !cur.next(bof) || bof.type != kBof)
            file_.fail("the sheet \"" + entry.name + "\" is damaged (its data is not where the workbook says)");
        SheetWalker(globals_, sink).walk(cur);
    }

private:
    const WorkbookFile& file_;
    std::vector<std::uint8_t> stream_;
    Globals globals_;
    bool withStrings_ = false;
    std::vector<std::size_t> entries_;  // the worksheets' indexes in globals_.sheets
};

}  // namespace

std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file) { return std::make_unique<OpenedXls>(file); }


bool recognises(const WorkbookFile& file) { return looksLikeXls(file.head()); }

}  // namespace velorin::workbook::xls
