// The fast path for the content of a worksheet's <sheetData>: a scanner
// for the plain markup spreadsheet writers produce, in place of expat.
#include "platform/workbook/xlsx/xlsx_sheet_scanner.h"

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/workbook/base/limits.h"
#include "platform/workbook/package/markup_tag.h"
#include "platform/workbook/package/xml_chars.h"

namespace velorin::workbook::xlsx {

namespace {

using package::PartInput;
using namespace xml::bytes;

// The fast path for the content of <sheetData>: a scanner for the plain
// markup spreadsheet writers produce (rows of cells with <v>, <f> and inline
// <is><t> children, whitespace between them, the predefined entities and
// character references), feeding the same SheetCells as the expat handler.
// Anything else (prefixed or other elements, comments, CDATA, processing
// instructions, other entities, text between elements, attributes it cannot
// take as they are, damaged markup) makes it give up; the part is then parsed
// again by expat alone.
class SheetDataScanner : public xml::ContentScanner {
public:
    explicit SheetDataScanner(SheetCells& cells) : cells_(cells) {}

    bool scanInPlace(std::string_view element, PartInput& in) override {
        if (element != "sheetData") return false;  // a prefixed sheetData has prefixed rows
        in_ = &in;
        hold();
        Tag& t = tags_[0];
        for (;;) {
            if (len_ - pos_ < kLookaheadBytes) readMore();
            while (classOf(b_[pos_]) & kSpace) ++pos_;
            if (const FastRow r = fastRowStart(); r != FastRow::NotTaken) {
                if (r == FastRow::Open && !rowContent()) return false;
                continue;
            }
            if (!nextTag(t)) return false;
            if (t.end) {
                if (!same(t.name, "sheetData")) return false;
                in.take(pos_);
                return true;
            }
            if (!same(t.name, "row") || !row(t)) return false;
        }
    }

private:
    // The longest tag or text the scanner takes; longer ones are left to expat.
    static constexpr std::size_t kMaxTokenBytes = kMaxFastTagBytes;
    // The most attributes of one element the scanner takes.
    static constexpr std::size_t kMaxAttributes = 16;
    // Bytes held ahead of a cell before the fast path looks at it: a cell
    // that runs past them takes the general path, which reads on.
    static constexpr std::size_t kLookaheadBytes = 4096;
    // The most attributes besides r of a row the fast path takes (spreadsheet
    // programs write up to seven: spans, s, customFormat, ht, ...).
    static constexpr std::size_t kFastAttributes = 8;

    // One tag; its views point into the bytes held until more is read.
    using Tag = markup::Tag<kMaxAttributes>;

    static constexpr std::array<std::uint8_t, 256> kClasses = xml::bytes::classes(false);
    // The part's input keeps a '\0' after the bytes held: in no class, it ends every run.
    static std::uint8_t classOf(char ch) { return kClasses[static_cast<unsigned char>(ch)]; }
    static bool same(std::string_view a, std::string_view b) { return markup::sameName(a, b); }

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
        return t.empty || rowContent();
    }

    // The cells of a row whose start tag was read, up to its end tag.
    bool rowContent() {
        Tag& c = tags_[1];
        for (;;) {
            if (len_ - pos_ < kLookaheadBytes) readMore();
            while (classOf(b_[pos_]) & kSpace) ++pos_;
            if (fastCell()) continue;
            if (b_[pos_] == '<' && b_[pos_ + 1] == '/' && b_[pos_ + 2] == 'r' && b_[pos_ + 3] == 'o' &&
                b_[pos_ + 4] == 'w' && b_[pos_ + 5] == '>') {
                pos_ += 6;
                return true;
            }
            if (!nextTag(c)) return false;
            if (c.end) return same(c.name, "row");
            if (!same(c.name, "c") || !cell(c)) return false;
        }
    }

    enum class FastRow { NotTaken, Open, Empty };

    // A <row ...> start tag at pos_ read fast, as parseTag() and row() take
    // it, when its r is a valid row number written in digits and it has at
    // most kFastAttributes other attributes; the row is started when it is
    // taken. Every run stops at the '\0' after the bytes held, so no byte
    // beyond it is looked at.
    FastRow fastRowStart() {
        const char* const start = b_ + pos_;
        if (!(start[0] == '<' && start[1] == 'r' && start[2] == 'o' && start[3] == 'w')) return FastRow::NotTaken;
        const char* p = start + 4;
        std::uint32_t number = 0;
        std::array<std::string_view, kFastAttributes> others;
        std::size_t count = 0;
        bool empty = false;
        for (;;) {
            const char* spaceFrom = p;
            while (classOf(*p) & kSpace) ++p;
            if (*p == '>' || (p[0] == '/' && p[1] == '>')) {
                empty = *p == '/';
                p += empty ? 2 : 1;
                break;
            }
            if (p == spaceFrom || !(classOf(*p) & kNameStart)) return FastRow::NotTaken;
            const char* nameFrom = p++;
            while (classOf(*p) & kName) ++p;
            const std::string_view name(nameFrom, static_cast<std::size_t>(p - nameFrom));
            if (p[0] != '=' || (p[1] != '"' && p[1] != '\'')) return FastRow::NotTaken;
            const char quote = p[1];
            p += 2;
            if (name.size() == 1 && name[0] == 'r') {
                if (number != 0 || !(p = rowNumber(p, number)) || *p != quote) return FastRow::NotTaken;
            } else {
                // A prefixed r is for expat's handler; so are duplicates and long lists.
                if (name.ends_with(":r") || count == kFastAttributes) return FastRow::NotTaken;
                for (std::size_t k = 0; k < count; ++k)
                    if (same(others[k], name)) return FastRow::NotTaken;
                others[count++] = name;
                while (classOf(*p) & kValue) ++p;
                if (*p != quote) return FastRow::NotTaken;
            }
            ++p;
        }
        if (number == 0 || static_cast<std::size_t>(p - start) > kMaxTokenBytes) return FastRow::NotTaken;
        cells_.startRowNumber(number);
        pos_ = static_cast<std::size_t>(p - b_);
        return empty ? FastRow::Empty : FastRow::Open;
    }

    // A row number at p, 1 to kMaxRows in at most seven digits: the position
    // after it, or null for anything else.
    static const char* rowNumber(const char* p, std::uint32_t& number) {
        std::uint32_t r = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (++digits > 7) return nullptr;
            r = r * 10 + static_cast<std::uint32_t>(*p - '0');
        }
        if (digits == 0 || r == 0 || r > kMaxRows) return nullptr;
        number = r;
        return p;
    }

    // A cell in the usual shape, <c r="B2" s=".." t=".."><v>...</v></c>, at
    // pos_, whose reference is a valid one and whose value is a number or a
    // shared string's index: read whole before anything is passed on, so that
    // any other cell (other attributes, an empty element, more content, a
    // value to decode), or one that runs past the bytes held, can start over
    // on the general path. The reference is read as it is scanned. True when
    // the cell was taken.
    bool fastCell() {
        const char* const start = b_ + pos_;
        if (!(start[0] == '<' && start[1] == 'c' && (classOf(start[2]) & kSpace))) return false;
        const char* p = start + 2;
        std::uint32_t row = 0, col = 0;
        CellType type = CellType::Number;
        bool hasRef = false, hasType = false, hasStyle = false;
        // Every run stops at the '\0' after the bytes held, so no byte beyond it is looked at.
        for (;;) {
            const char* spaceFrom = p;
            while (classOf(*p) & kSpace) ++p;
            if (*p == '>') break;
            if (p == spaceFrom || p[1] != '=' || (p[2] != '"' && p[2] != '\'')) return false;
            const char name = p[0], quote = p[2];
            p += 3;
            if (name == 'r' && !hasRef) {
                if (!(p = cellReference(p, row, col)) || *p != quote) return false;
                hasRef = true;
            } else if ((name == 't' && !hasType) || (name == 's' && !hasStyle)) {
                const char* valueFrom = p;
                while (classOf(*p) & kValue) ++p;
                if (*p != quote) return false;
                if (name == 's') {
                    hasStyle = true;
                } else {
                    type = typeOf(std::string_view(valueFrom, static_cast<std::size_t>(p - valueFrom)));
                    hasType = true;
                }
            } else {
                return false;
            }
            ++p;
        }
        if (!hasRef || static_cast<std::size_t>(p - start) > kMaxTokenBytes) return false;
        if (!(p[1] == '<' && p[2] == 'v' && p[3] == '>')) return false;
        p += 4;
        const auto* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(b_ + len_ - p)));
        if (lt == nullptr || !(lt[1] == '/' && lt[2] == 'v' && lt[3] == '>')) return false;
        const std::string_view raw(p, static_cast<std::size_t>(lt - p));
        p = lt + 4;
        while (classOf(*p) & kSpace) ++p;
        if (!(p[0] == '<' && p[1] == '/' && p[2] == 'c' && p[3] == '>')) return false;
        if (!cells_.plainCellAt(row, col, type, raw)) return false;
        pos_ = static_cast<std::size_t>(p + 4 - b_);
        return true;
    }

    // A cell reference at p ("AB12", "ab12" or "AB$12") read as parseRef()
    // reads a valid one: the position after it, or null for anything else.
    static const char* cellReference(const char* p, std::uint32_t& row, std::uint32_t& col) {
        std::uint32_t c = 0;
        int letters = 0;
        for (;; ++p) {
            // Only the ASCII letters fall on 'a' to 'z' once bit 5 is set.
            const unsigned letter = static_cast<unsigned char>(*p | 0x20) - unsigned{'a'};
            if (letter >= 26) break;
            if (++letters > 3) return nullptr;
            c = c * 26 + letter + 1;
        }
        if (letters == 0 || c > kMaxCols) return nullptr;
        if (*p == '$') ++p;
        std::uint32_t r = 0;
        if (!(p = rowNumber(p, r))) return nullptr;
        row = r - 1;
        col = c - 1;
        return p;
    }

    bool cell(const Tag& t) {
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
        while (classOf(b_[pos_]) & kSpace) ++pos_;
        if (len_ - pos_ < s.size() || std::memcmp(b_ + pos_, s.data(), s.size()) != 0) return false;
        pos_ += s.size();
        return true;
    }

    // The text content of an element whose start tag was read, up to its end tag.
    bool leaf(std::string_view name, std::string& out) {
        std::size_t i = pos_;
        while ((classOf(b_[i]) & kPlain)) ++i;
        if (i < len_ && b_[i] == '<') {
            out.append(b_ + pos_, i - pos_);
        } else {
            if (!find('<', i) || !xml::appendCharacterData(std::string_view(b_ + pos_, i - pos_), out)) return false;
        }
        pos_ = i;
        // A text beyond the bound is left to expat, which names it.
        if (out.size() > cells_.textBound().maxBytes) return false;
        const char* b = b_ + pos_;
        if (len_ - pos_ >= name.size() + 3 && b[0] == '<' && b[1] == '/' &&
            std::memcmp(b + 2, name.data(), name.size()) == 0 && b[name.size() + 2] == '>') {
            pos_ += name.size() + 3;
            return true;
        }
        Tag& t = tags_[4];
        return readTag(t) && t.end && same(t.name, name);
    }

    // The next tag, after nothing but white space.
    bool nextTag(Tag& t) {
        std::size_t i = pos_;
        while ((classOf(b_[i]) & kSpace)) ++i;
        if (i == len_) {
            if (!find('<', i)) return false;
            for (std::size_t k = pos_; k < i; ++k)
                if (!(classOf(b_[k]) & kSpace)) return false;
        } else if (b_[i] != '<') {
            return false;
        }
        pos_ = i;
        return readTag(t);
    }

    // The tag that starts at pos_, reading more of the part when it runs past
    // what is held. A tag longer than kMaxTokenBytes is left to expat however
    // much of the part is held, so that expat's bound on markup applies.
    bool readTag(Tag& t) {
        for (;;) {
            std::size_t next = 0;
            // Attribute values are taken as they are written; any other is left to expat.
            markup::PlainValues values;
            const markup::Got got = markup::parseTag(b_, len_, pos_, t, next, values);
            if (got == markup::Got::Tag) {
                if (next - pos_ > kMaxTokenBytes) return false;
                pos_ = next;
                return true;
            }
            if (got == markup::Got::Refused || len_ - pos_ > kMaxTokenBytes || !readMore()) return false;
        }
    }

    // Finds `ch` at or after pos_, reading more of the part as needed; false
    // at the end of the part or beyond kMaxTokenBytes.
    bool find(char ch, std::size_t& at) {
        std::size_t from = pos_;
        for (;;) {
            if (const void* p = std::memchr(b_ + from, ch, len_ - from)) {
                at = static_cast<std::size_t>(static_cast<const char*>(p) - b_);
                return true;
            }
            const std::size_t held = len_ - pos_;
            if (held > kMaxTokenBytes || !readMore()) return false;
            from = pos_ + held;
        }
    }

    // The bytes the part holds from pos_ on, with the '\0' after them.
    void hold() {
        const std::string_view held = in_->held();
        b_ = held.data();
        len_ = held.size();
        pos_ = 0;
    }

    // Drops the bytes before pos_ and unpacks more of the part after the rest.
    bool readMore() {
        in_->take(pos_);
        const bool got = in_->more();
        hold();
        return got;
    }

    SheetCells& cells_;
    PartInput* in_ = nullptr;
    const char* b_ = nullptr;  // the bytes held: [pos_, len_) not read yet, then '\0'
    std::array<Tag, 5> tags_;  // one for each level of nesting, reused
    std::size_t len_ = 0, pos_ = 0;
    std::string skipped_;  // formula text, checked and dropped
};

}  // namespace

xml::Outcome scanSheet(const package::ZipPackage& pkg, const std::string& part, SheetCells& cells) {
    SheetHandler handler(cells, true);
    SheetDataScanner scanner(cells);
    return xml::parsePart(pkg, part, handler, scanner);
}

}  // namespace velorin::workbook::xlsx
