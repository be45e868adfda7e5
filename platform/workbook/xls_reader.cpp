// The .xls reader: BIFF8 (Excel 97-2003) and BIFF5 (Excel 5.0/95) record
// streams. The workbook globals give the code page, the shared string table
// and the sheet list (BOUNDSHEET records with each sheet's stream offset); a
// sheet's substream gives its cells.
//
// Every length and index read from the file is checked against the data that
// is really there, so a damaged or hostile file ends in a WorkbookError or in
// fewer cells, never in a read out of bounds or an allocation the file's size
// does not justify.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/workbook/format_readers.h"
#include "platform/workbook/xls_compound.h"
#include "platform/workbook/xls_text.h"

namespace velorin::workbook::xls {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Record types.
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kContinue = 0x003C;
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
constexpr std::uint16_t kBof = 0x0809;

// BIFF8 and BIFF5 sheets have at most 256 columns; a cell beyond is damage.
constexpr std::uint32_t kMaxColumns = 256;

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
double f64(const std::uint8_t* p) {
    double d;
    std::memcpy(&d, p, sizeof d);  // little-endian IEEE, as on every machine we build for
    return d;
}

bool isAnyBof(std::uint16_t type) {
    return (type & 0xFF) == 0x09 &&
           ((type >> 8) == 0x00 || (type >> 8) == 0x02 || (type >> 8) == 0x04 || (type >> 8) == 0x08);
}

struct Record {
    std::uint16_t type = 0;
    Bytes data;
    std::size_t offset = 0;  // of the record header in the stream
};

[[noreturn]] void fail(const std::string& path, const std::string& why) {
    throw WorkbookError(displayName(path) + ": " + why);
}

// Walks the records of the stream from a given offset.
class RecordCursor {
public:
    RecordCursor(Bytes stream, std::size_t pos, const std::string& path) : stream_(stream), pos_(pos), path_(path) {}

    // False at the end of the stream (fewer than 4 bytes left).
    bool next(Record& r) {
        if (pos_ > stream_.size() || stream_.size() - pos_ < 4) return false;
        const std::uint8_t* h = stream_.data() + pos_;
        std::size_t len = u16(h + 2);
        if (stream_.size() - pos_ - 4 < len) fail(path_, "the workbook stream is damaged (a record runs past its end)");
        r.type = u16(h);
        r.offset = pos_;
        r.data = stream_.subspan(pos_ + 4, len);
        pos_ += 4 + len;
        return true;
    }

    // The type of the next record, if a whole one follows.
    std::optional<std::uint16_t> peekType() const {
        if (pos_ > stream_.size() || stream_.size() - pos_ < 4) return std::nullopt;
        const std::uint8_t* h = stream_.data() + pos_;
        if (stream_.size() - pos_ - 4 < u16(h + 2)) return std::nullopt;
        return u16(h);
    }

    // The record's data followed by the data of the CONTINUE records after it.
    std::vector<Bytes> withContinues(const Record& first) {
        std::vector<Bytes> segments{first.data};
        Record r;
        while (peekType() == kContinue && next(r)) segments.push_back(r.data);
        return segments;
    }

private:
    Bytes stream_;
    std::size_t pos_;
    const std::string& path_;
};

// Reads a record that goes on in CONTINUE records. Plain bytes run straight
// across the joins; the characters of a string that is cut at a join go on
// after an option byte whose bit 0 gives their new width.
class SegmentReader {
public:
    explicit SegmentReader(std::vector<Bytes> segments) : segs_(std::move(segments)) {}

    std::size_t totalSize() const {
        std::size_t n = 0;
        for (auto s : segs_) n += s.size();
        return n;
    }

    bool byte(std::uint8_t& v) {
        while (seg_ < segs_.size() && off_ >= segs_[seg_].size()) {
            ++seg_;
            off_ = 0;
        }
        if (seg_ >= segs_.size()) return false;
        v = segs_[seg_][off_++];
        return true;
    }
    bool u16le(std::uint16_t& v) {
        std::uint8_t a, b;
        if (!byte(a) || !byte(b)) return false;
        v = static_cast<std::uint16_t>(a | (b << 8));
        return true;
    }
    bool u32le(std::uint32_t& v) {
        std::uint16_t a, b;
        if (!u16le(a) || !u16le(b)) return false;
        v = a | (static_cast<std::uint32_t>(b) << 16);
        return true;
    }
    bool skip(std::size_t n) {
        while (n > 0) {
            if (seg_ >= segs_.size()) return false;
            std::size_t avail = segs_[seg_].size() - off_;
            std::size_t take = std::min(avail, n);
            off_ += take;
            n -= take;
            if (off_ >= segs_[seg_].size()) {
                ++seg_;
                off_ = 0;
            }
        }
        return true;
    }

    // Appends `count` characters, one or two bytes wide.
    bool chars(std::size_t count, bool wide, std::u16string& out) {
        while (count > 0) {
            if (seg_ >= segs_.size()) return false;
            if (off_ >= segs_[seg_].size()) {
                // The string goes on in the next segment, after its option byte.
                if (++seg_ >= segs_.size()) return false;
                off_ = 0;
                if (segs_[seg_].empty()) continue;
                wide = (segs_[seg_][off_++] & 0x01) != 0;
                continue;
            }
            const std::uint8_t* p = segs_[seg_].data() + off_;
            std::size_t avail = segs_[seg_].size() - off_;
            std::size_t width = wide ? 2 : 1;
            std::size_t n = std::min(count, avail / width);
            if (n == 0) {  // half a character left: damage, go to the next segment
                off_ = segs_[seg_].size();
                continue;
            }
            for (std::size_t i = 0; i < n; ++i)
                out.push_back(wide ? static_cast<char16_t>(u16(p + 2 * i)) : static_cast<char16_t>(p[i]));
            off_ += n * width;
            count -= n;
        }
        return true;
    }

    // A BIFF8 unicode string: character count (one or two bytes), option byte,
    // optional rich-text run count and phonetic size, characters, then the
    // runs and the phonetic data, which are skipped.
    bool unicodeString(bool longCount, std::u16string& units) {
        units.clear();
        std::uint16_t cch = 0;
        if (longCount) {
            if (!u16le(cch)) return false;
        } else {
            std::uint8_t c;
            if (!byte(c)) return false;
            cch = c;
        }
        std::uint8_t options;
        if (!byte(options)) return false;
        std::uint16_t runs = 0;
        std::uint32_t extSize = 0;
        if ((options & 0x08) && !u16le(runs)) return false;
        if ((options & 0x04) && !u32le(extSize)) return false;
        if (!chars(cch, (options & 0x01) != 0, units)) return false;
        if (!skip(std::size_t{runs} * 4)) return false;
        return skip(extSize);
    }

private:
    std::vector<Bytes> segs_;
    std::size_t seg_ = 0;
    std::size_t off_ = 0;
};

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
    std::vector<std::string> sst;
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
int biffVersion(const Record& bof, const std::string& path) {
    if (!isAnyBof(bof.type) || bof.data.size() < 4)
        fail(path, "the workbook stream is damaged (it does not begin with a BOF record)");
    std::uint16_t version = u16(bof.data.data());
    std::uint16_t kind = u16(bof.data.data() + 2);
    if (bof.type == kBof) {
        if (version == 0x0600) return 8;
        if (version == 0x0500) return 5;
    }
    const char* name = versionName(bof.type, version);
    if (!name)
        fail(path, "this workbook has an unknown BIFF version (" + hex4(version) +
                       "), an unsupported version that Velorin does not read");
    // BIFF4 has workbooks (substream kind 0x0100); BIFF2 to 4 otherwise hold one sheet.
    std::string what = (bof.type >> 8) == 0x04 && kind == 0x0100 ? "workbook" : "worksheet";
    fail(path, std::string("this is an ") + name + " " + what +
                   ", an unsupported version that Velorin does not read "
                   "(save it as .xlsx or as Excel 97-2003 .xls)");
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

void readSst(SegmentReader r, std::vector<std::string>& sst) {
    std::uint32_t total, unique;
    if (!r.u32le(total) || !r.u32le(unique)) return;
    // Each string takes at least three bytes, so the data present bounds the
    // number of strings whatever the count claims.
    std::size_t room = r.totalSize() / 3;
    sst.reserve(std::min<std::size_t>(unique, room));
    std::u16string units;
    for (std::uint32_t i = 0; i < unique; ++i) {
        bool whole = r.unicodeString(true, units);
        if (!whole && units.empty()) break;
        std::string s;
        appendUtf8(s, units);
        sst.push_back(std::move(s));
        if (!whole) break;
    }
}

Globals readGlobals(Bytes stream, const std::string& path, bool wantStrings) {
    Globals g;
    RecordCursor cur(stream, 0, path);
    Record r;
    if (!cur.next(r)) fail(path, "the workbook stream is empty or damaged");
    g.biff = biffVersion(r, path);
    while (cur.next(r)) {
        if (r.type == kEof || r.type == kBof) break;
        const std::uint8_t* d = r.data.data();
        std::size_t n = r.data.size();
        switch (r.type) {
        case kFilePass:
            fail(path, "the workbook is encrypted with a password, and Velorin cannot read encrypted workbooks");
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
                if (index < g_.sst.size()) text(row, col, g_.sst[index], RawKind::Text, index);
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

}  // namespace

std::vector<SheetInfo> listSheets(const std::string& path) {
    std::vector<std::uint8_t> stream = loadWorkbookStream(path);
    Globals g = readGlobals(stream, path, false);
    std::vector<SheetInfo> out;
    for (const auto& e : g.sheets)
        if (e.worksheet) out.push_back(SheetInfo{e.name, e.hidden});
    return out;
}

void readSheet(const std::string& path, const std::string& sheetName, CellSink& sink) {
    std::vector<std::uint8_t> stream = loadWorkbookStream(path);
    Globals g = readGlobals(stream, path, true);
    const SheetEntry* entry = nullptr;
    for (const auto& e : g.sheets) {
        if (e.worksheet && e.name == sheetName) {
            entry = &e;
            break;
        }
    }
    if (!entry) fail(path, "the sheet \"" + sheetName + "\" is not in this workbook");

    Bytes bytes(stream);
    RecordCursor cur(bytes, entry->offset, path);
    Record bof;
    if (entry->offset >= bytes.size() || !cur.next(bof) || bof.type != kBof)
        fail(path, "the sheet \"" + sheetName + "\" is damaged (its data is not where the workbook says)");
    SheetWalker(g, sink).walk(cur);
}

}  // namespace velorin::workbook::xls
